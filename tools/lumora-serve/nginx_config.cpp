/*
 * Builds nginx's configuration as text by putting values into fixed templates. nginxSite checks
 * its values, fills the client rules and puts the result into both server blocks; nginxConfig
 * wraps that site in the settings of a private run. Values go in as they are, with no quoting or
 * escaping, so the check before a fill is what keeps a value from ending a directive or opening a
 * block. No state is kept between calls and no file is touched.
 */
#include "lumora-serve/nginx_config.h"

#include <stdexcept>
#include <string_view>
#include <utility>
#include <vector>

namespace lumora::serve {
namespace {

// {{name}} stands for a value. What both ports hold clients to; the body
// refusals and the method rule stand before any location, in the server's
// rewrite phase: nothing is read or looked up for a request that is refused.
constexpr std::string_view ClientRules = R"(    # The handshake and the head, each pause in a response, an idle connection.
    client_header_timeout {{client_time}};
    client_body_timeout {{client_time}};
    send_timeout {{client_time}};
    keepalive_timeout {{client_time}};
    keepalive_time 10m;
    lingering_time {{client_time}};
    lingering_timeout 1s;
    limit_conn lumora_clients 128;

    # Requests carry no body here: one that announces a body is refused (413)
    # and its connection closed.
    if ($http_transfer_encoding) { return 413; }
    if ($http_content_length ~ "[^0]") { return 413; }
    if ($request_method !~ ^(GET|HEAD)$) { return 405; }
)";

// Order counts in the probe server: nginx runs a server's if and return lines in turn, so a POST
// meets the 405 of the client rules before it can reach return 204. In the content server the
// location pattern takes /Lumora/a/b.lcm, but not /Lumora/.a/b.lcm or /Lumora/a/b/c.lcm, which
// fall to the 404 of location /.
constexpr std::string_view SiteTemplate = R"(# Lumora content on nginx: the server tree over HTTPS and the app's
# reachability probe over plain HTTP. lumora-serve runs nginx with this same
# site. A school can include it in nginx's http block (for instance as
# /etc/nginx/conf.d/lumora.conf) and change the names, ports and paths.
#
# The workers hold the key and the listening sockets, and whoever runs as
# their user can debug them: nginx.conf's "user" (lumora-serve's is the
# account lumora-serve) is an account of the server's own that no person
# logs in as, never the owner of the tree and never nobody. The master,
# started by root, keeps root to bind the ports and read the key; the tree's
# owner decides what is served, and nothing more.

# Requests served at once to one client address (with HTTP/2, streams).
limit_conn_zone $binary_remote_addr zone=lumora_clients:1m;

server {
    listen {{https_listen}} ssl http2;
    server_name {{server_name}};
    server_tokens off;

    ssl_certificate {{certificate}};
    ssl_certificate_key {{certificate_key}};
    # TLS 1.2 with forward-secret AEAD suites only; every TLS 1.3 suite is AEAD.
    ssl_protocols TLSv1.2 TLSv1.3;
    ssl_ciphers ECDHE+AESGCM:ECDHE+CHACHA20;
    ssl_prefer_server_ciphers off;

{{client_rules}}
    # The tree: Lumora/<server folder>/<file>.lcm, every file as bytes.
    root {{root}};
    types { }
    default_type application/octet-stream;
    autoindex off;
{{symlink_rule}}
    # Only Lumora/<server folder>/<file> is served, where no name begins with
    # a dot; any other path is not found, without a look at the disk.
    location ~ ^/Lumora/[^./][^/]*/[^./][^/]*$ {
        # Regular files only: a folder is not found.
        try_files $uri =404;
    }
    location / {
        return 404;
    }
}

server {
    listen {{probe_listen}};
    server_name {{server_name}};
    server_tokens off;

{{client_rules}}
    # Any answer tells the app that the network is there.
    return 204;
}
)";

// The user value is either empty or a whole line with its own line break, which is why daemon off
// follows it directly. daemon off also keeps the master the very process that NginxProcess forked,
// whose number it signals and waits for.
constexpr std::string_view PrefixTemplate = R"(# Written by lumora-serve for nginx run in the foreground as its child;
# everything nginx writes stays in this private folder.
{{user}}daemon off;
master_process on;
worker_processes {{workers}};
worker_rlimit_nofile 4096;
pid {{folder}}/nginx.pid;
lock_file {{folder}}/nginx.lock;
error_log {{folder}}/error.log warn;

events {
    worker_connections 1024;
}

http {
    access_log off;
    client_body_temp_path {{folder}}/body;
    proxy_temp_path {{folder}}/proxy;
    fastcgi_temp_path {{folder}}/fastcgi;
    uwsgi_temp_path {{folder}}/uwsgi;
    scgi_temp_path {{folder}}/scgi;

{{site}}}
)";

// How far nginx looks for links on the way to a file.
constexpr std::string_view EveryComponent = R"(    # No symbolic link is followed on the way to a file: every component of its
    # path is checked at each request, from /, so nothing renamed or linked on
    # the tree's path while nginx runs leads out of it. Give root by its real
    # path, with no link on it.
    disable_symlinks on;
)";
// A root of the form /proc/self/fd/N is itself reached through symbolic links, so a check of every
// component would refuse each file; from= leaves the root's own part of the path out of the check.
constexpr std::string_view BelowHeldRoot = R"(    # root is the tree's folder itself, held open since the start: whatever is
    # renamed or linked on its path, it stays that folder. No symbolic link
    # below it is followed.
    disable_symlinks on from=$document_root;
)";

using Values = std::vector<std::pair<std::string_view, std::string>>;

// Copies text in one pass and puts a value at each {{name}}. With "a {{x}};" and x as 5, open is
// 2, close is 5, the name is the one character at 4, and copying goes on at 7, giving "a 5;". An
// inserted value is not searched again, so a value that has places of its own must be filled
// before it is passed in.
std::string fill(std::string_view text, const Values& values) {
  std::string out;
  std::size_t at = 0;
  while (true) {
    std::size_t open = text.find("{{", at);
    if (open == std::string_view::npos) break;
    std::size_t close = text.find("}}", open);
    if (close == std::string_view::npos) throw std::logic_error("an unclosed {{ in the nginx template");
    std::string_view name = text.substr(open + 2, close - open - 2);
    const std::string* value = nullptr;
    for (const auto& [n, v] : values)
      if (n == name) value = &v;
    // A logic_error, unlike the runtime_error of requirePlain: the templates are constants here,
    // so a name without a value is a mistake in this code and not in what the user gave.
    if (!value) throw std::logic_error("no value for {{" + std::string(name) + "}} in the nginx template");
    out.append(text.substr(at, open - at));
    out.append(*value);
    at = close + 2;
  }
  out.append(text.substr(at));
  return out;
}

void requirePlain(const char* what, const std::string& value) {
  if (!isPlainConfigWord(value))
    throw std::runtime_error(std::string("the ") + what + " \"" + value + "\" cannot be written into nginx's configuration");
}

}  // namespace

bool isPlainConfigWord(const std::string& value) {
  // An empty word would vanish from the text and leave its directive without an argument.
  if (value.empty()) return false;
  for (unsigned char c : value) {
    // The unsigned type matters: the bytes of a UTF-8 name above 0x7f stay above it and pass,
    // where a signed char would make them negative and refuse them as control characters.
    if (c <= 0x20 || c == 0x7f) return false;
    if (std::string_view("\"'\\$;{}#").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

std::string nginxSite(const SiteValues& site) {
  requirePlain("HTTPS address", site.httpsListen);
  requirePlain("probe address", site.probeListen);
  requirePlain("server name", site.serverName);
  requirePlain("content root", site.root);
  requirePlain("certificate file", site.certificate);
  requirePlain("key file", site.certificateKey);
  requirePlain("client time", site.clientTime);
  // The filled rules hold spaces, braces and semicolons on purpose and could not pass
  // requirePlain; the one value that goes into them has been checked above.
  const std::string rules = fill(ClientRules, {{"client_time", site.clientTime}});
  return fill(SiteTemplate, {{"client_rules", rules},
                             {"https_listen", site.httpsListen},
                             {"probe_listen", site.probeListen},
                             {"server_name", site.serverName},
                             {"root", site.root},
                             {"symlink_rule", std::string(site.rootHeldOpen ? BelowHeldRoot : EveryComponent)},
                             {"certificate", site.certificate},
                             {"certificate_key", site.certificateKey}});
}

std::string nginxConfig(const PrefixValues& prefix, const SiteValues& site) {
  requirePlain("private folder", prefix.folder);
  std::string user;
  if (!prefix.user.empty()) {
    // For "www-data web" the space is at 8, so "www-data" and "web" are checked apart. With no
    // space, substr up to npos takes the whole string as the user. A second space would end up in
    // the group's part and be refused there.
    std::size_t space = prefix.user.find(' ');
    requirePlain("user", prefix.user.substr(0, space));
    if (space != std::string::npos) requirePlain("group", prefix.user.substr(space + 1));
    user = "user " + prefix.user + ";\n";
  }
  return fill(PrefixTemplate, {{"user", user},
                               {"workers", std::to_string(prefix.workers)},
                               {"folder", prefix.folder},
                               {"site", nginxSite(site)}});
}

}  // namespace lumora::serve
