#pragma once
// Debian's nginx as a content server on loopback, run as the current user
// with a generated configuration: everything it writes (pid, logs, temp
// files) stays in its work folder.
#include <filesystem>
#include <memory>
#include <string>

#include "subprocess.h"

namespace lumora::serve_test {

inline constexpr const char* NginxProgram = "/usr/sbin/nginx";

class NginxServer {
 public:
  static bool available();

  // Serves root over HTTPS on a free 127.0.0.1 port with the given PEM
  // certificate and key, offering HTTP/2 when asked. Returns once it accepts
  // connections; throws with nginx's error log when it does not start.
  NginxServer(const std::filesystem::path& workDir, const std::filesystem::path& root,
              const std::filesystem::path& certFile, const std::filesystem::path& keyFile, bool http2 = false);
  ~NginxServer();
  NginxServer(const NginxServer&) = delete;
  NginxServer& operator=(const NginxServer&) = delete;

  int port() const { return port_; }
  std::string baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  bool tryStart(int port);

  std::filesystem::path work_, root_, cert_, key_;
  std::unique_ptr<Subprocess> process_;
  int port_ = -1;
  bool http2_ = false;
};

}  // namespace lumora::serve_test
