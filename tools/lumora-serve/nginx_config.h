#pragma once
// The nginx configuration of the content server, from one template: the
// site (the HTTPS content port and the plain-HTTP probe port) that a school
// can include in its own nginx, and around it what lumora-serve adds to run
// nginx in a private folder as its child.
#include <string>

namespace lumora::serve {

struct SiteValues {
  std::string httpsListen;  // an nginx listen address: "127.0.0.1:8443", "[::1]:8443", "443"
  std::string probeListen;
  std::string serverName;
  std::string root;  // the served tree: root/Lumora/<server folder>/<file>
  // root names a folder held open (/proc/self/fd/N) rather than a path:
  // links are looked for below it only. Otherwise every component of root's
  // path is checked at each request.
  bool rootHeldOpen = false;
  std::string certificate;
  std::string certificateKey;
  // How long a client may take for its TLS handshake and request head, between
  // two writes of a response, and idle between requests (nginx time: "10s").
  std::string clientTime;
};

struct PrefixValues {
  std::string folder;  // the private folder: pid, lock, logs and temporary files
  std::string user;    // the workers' "user group" when run as root; empty otherwise
  int workers = 2;
};

// The site alone: what docs/nginx-lumora.conf shows a school.
std::string nginxSite(const SiteValues& site);
// A whole nginx.conf for nginx -p folder -c folder/nginx.conf.
std::string nginxConfig(const PrefixValues& prefix, const SiteValues& site);

// True when value can stand in the configuration as one word, as it is: no
// space, quote, escape, variable, comment or block character.
bool isPlainConfigWord(const std::string& value);

}  // namespace lumora::serve
