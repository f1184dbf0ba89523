#pragma once
// The local content server: the files of a content tree over HTTPS, and a
// plain-HTTP port that answers every GET with 200 "ok" for the app's
// reachability probe. Only GET and HEAD of regular files inside the tree are
// answered; a request with a body is refused (413) and everything else is a
// 404. Both ports listen on loopback unless told otherwise, and bound what a
// client may take: see ConnectionLoop.
#include <openssl/ssl.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace lumora::serve {

struct Reply;
struct RequestHead;

struct ServeOptions {
  std::filesystem::path root;  // the served tree: root/Lumora/<server folder>/<file>
  std::string bind = "127.0.0.1";
  int httpsPort = 8443;  // 0: any free port (see ContentServer::httpsPort())
  int probePort = 8080;  // 0: any free port
  // A PEM certificate chain and its PEM key, both or neither. Neither: a fresh
  // CA and a server certificate it signs for 127.0.0.1 and localhost are made at start.
  std::filesystem::path certFile;
  std::filesystem::path keyFile;
  // Where the CA certificate made at start is written, atomically, once both
  // ports listen (the file the app trusts). Empty: not written. Not with certFile.
  std::filesystem::path caOut;
  // How long a client may take to send its request head (TLS handshake
  // included, or after a response, to send the next one) and how long a
  // response may stand still while the client does not read.
  std::chrono::milliseconds clientTime{10000};
};

class ContentServer {
 public:
  explicit ContentServer(ServeOptions options);
  ~ContentServer();  // stops
  ContentServer(const ContentServer&) = delete;
  ContentServer& operator=(const ContentServer&) = delete;

  // Checks the options, sets up TLS, binds and starts both ports, then writes
  // the CA file. Returns once both listen; throws std::runtime_error with the
  // reason (nothing is left listening then). Called once per server.
  void start();
  // Closes both ports and waits for the requests being served; idempotent.
  void stop();
  // True when a port stopped serving without stop() being called.
  bool failed() const;

  // The bound ports, once started.
  int httpsPort() const;
  int probePort() const;
  std::string baseUrl() const;   // "https://127.0.0.1:8443"
  std::string probeUrl() const;  // "http://127.0.0.1:8080/probe"
  // "lumora-serve: https://127.0.0.1:8443 (probe http://127.0.0.1:8080/probe)"
  std::string readyLine() const;
  // The CA certificate made at start (PEM); empty when a certificate was given.
  const std::string& caCertificatePem() const { return caPem_; }

 private:
  struct Listener;
  struct Tls;
  void startListener(Listener& l, int port, const char* what, SSL_CTX* tls,
                     std::function<Reply(const RequestHead&)> handler);
  std::string hostForUrl() const;

  ServeOptions options_;
  std::filesystem::path root_;  // canonical
  std::string caPem_;
  std::unique_ptr<Listener> https_;
  std::unique_ptr<Listener> probe_;
  std::unique_ptr<Tls> tls_;
  bool started_ = false;
};

}  // namespace lumora::serve
