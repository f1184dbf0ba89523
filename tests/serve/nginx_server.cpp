/*
 * Runs an nginx master as a child process for as long as an NginxServer object lives. The
 * constructor picks a free port, writes a configuration for it, starts nginx and polls the port
 * until a connection succeeds, trying again with another port when nginx exits or stays silent.
 * The port is stored only after such a connection, so a constructed object has a usable address.
 * The destructor asks the master to stop and waits for it.
 */
#include "nginx_server.h"

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "content_tree.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;

// Makes a plain TCP connection and closes it at once. True means that something listens on the
// port; no TLS handshake is tried, so a certificate problem would show only later, in the client.
bool accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

// Builds the configuration text anew for each port. The paths are put in without quotes, so none
// may contain a space or a semicolon.
std::string config(const std::filesystem::path& work, const std::filesystem::path& root,
                   const std::filesystem::path& cert, const std::filesystem::path& key, int port, bool http2) {
  auto w = [&](const char* name) { return (work / name).string(); };
  std::string c;
  // Run by root, the workers would otherwise switch to "nobody", who cannot
  // read a private temporary folder.
  if (::geteuid() == 0) {
    if (const passwd* pw = ::getpwuid(::geteuid())) c += "user " + std::string(pw->pw_name) + ";\n";
  }
  // With the daemon off, the master stays the process that was started, so running(), signal() and
  // wait() act on it. The temporary paths are all set because nginx creates those folders at
  // start, and its built-in locations may not be writable for this user. The empty types block
  // makes every file go out with the default type.
  c += "daemon off;\n"
       "worker_processes 1;\n"
       "pid " + w("nginx.pid") + ";\n"
       "lock_file " + w("nginx.lock") + ";\n"
       "error_log " + w("error.log") + " warn;\n"
       "events { worker_connections 256; }\n"
       "http {\n"
       "  access_log " + w("access.log") + ";\n"
       "  client_body_temp_path " + w("tmp_body") + ";\n"
       "  proxy_temp_path " + w("tmp_proxy") + ";\n"
       "  fastcgi_temp_path " + w("tmp_fastcgi") + ";\n"
       "  uwsgi_temp_path " + w("tmp_uwsgi") + ";\n"
       "  scgi_temp_path " + w("tmp_scgi") + ";\n"
       "  types { }\n"
       "  default_type application/octet-stream;\n"
       "  server {\n"
       "    listen 127.0.0.1:" + std::to_string(port) + (http2 ? " ssl http2;\n" : " ssl;\n") +
       "    ssl_certificate " + cert.string() + ";\n"
       "    ssl_certificate_key " + key.string() + ";\n"
       "    root " + root.string() + ";\n"
       "  }\n"
       "}\n";
  return c;
}

}  // namespace

bool NginxServer::available() { return ::access(NginxProgram, X_OK) == 0; }

NginxServer::NginxServer(const std::filesystem::path& workDir, const std::filesystem::path& root,
                         const std::filesystem::path& certFile, const std::filesystem::path& keyFile, bool http2)
    : work_(workDir), root_(root), cert_(certFile), key_(keyFile), http2_(http2) {
  std::filesystem::create_directories(work_);
  // The free port may be taken by someone else before nginx binds it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Each attempt takes a new port and may last 20 seconds, so five silent attempts take about
    // 100 seconds before the throw.
    if (tryStart(freeLoopbackPort())) return;
  }
  throw std::runtime_error("nginx did not start:\n" + readText(work_ / "error.log") +
                           readText(work_ / "stderr.txt"));
}

bool NginxServer::tryStart(int port) {
  writeText(work_ / "nginx.conf", config(work_, root_, cert_, key_, port, http2_));
  // The -e option names the error log for messages written before the configuration is read, so
  // these also reach the text the constructor throws.
  process_ = std::make_unique<Subprocess>(
      NginxProgram,
      std::vector<std::string>{"-p", work_.string() + "/", "-c", (work_ / "nginx.conf").string(), "-e",
                               (work_ / "error.log").string()},
      work_ / "stderr.txt");
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < deadline) {
    // An nginx that has exited, for example because the port was taken, ends the attempt at once
    // instead of using up the 20 seconds.
    if (!process_->running()) {
      process_.reset();
      return false;
    }
    if (accepts(port)) {
      port_ = port;
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  process_.reset();
  return false;
}

NginxServer::~NginxServer() {
  if (!process_) return;
  // Fast shutdown; the master stops its worker before it exits.
  process_->signal(SIGTERM);
  // Waiting here matters to an owner that removes the work folder next, as a fixture does when its
  // temporary folder is declared before the server: nginx still has its logs and pid file there.
  process_->wait(10s);
}

}  // namespace lumora::serve_test
