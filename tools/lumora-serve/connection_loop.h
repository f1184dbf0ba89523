#pragma once
// Serves HTTP/1.1 (over TLS when given a context) on a listening socket with a
// small pool of event-loop workers. A connection holds no thread: it costs a
// descriptor and a few kilobytes while its client is slow, so slow clients
// cannot starve the others. Every phase is bounded: the TLS handshake and the
// request head must arrive within HeadTime of the connection (or of the end
// of the previous response), a response must keep moving within WriteStall,
// heads are at most MaxRequestHeadBytes, and a request announcing a body is
// refused (413) and the connection closed without reading it.
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "lumora-serve/request_head.h"

namespace lumora::serve {

struct Reply {
  int status = 200;
  std::string contentType = "text/plain";
  std::string body;     // sent when fileFd is -1
  int fileFd = -1;      // a regular file sent whole, closed when done; owned by the reply
  std::uint64_t fileLength = 0;
};

using RequestHandler = std::function<Reply(const RequestHead&)>;

struct LoopLimits {
  std::size_t workers = 4;
  std::size_t maxConnections = 512;  // beyond this, a new connection is closed at once
  std::chrono::milliseconds headTime{10000};
  std::chrono::milliseconds writeStall{10000};
};

class ConnectionLoop {
 public:
  // Takes the listening socket (closed by stop()); tls may be null for plain HTTP.
  ConnectionLoop(int listenFd, SSL_CTX* tls, RequestHandler handler, LoopLimits limits = {});
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  void start();
  // Closes the socket and every connection and waits for the workers; idempotent.
  void stop();
  // True when a worker stopped without stop() being called.
  bool ended() const { return ended_; }

 private:
  struct Connection;
  void work(int wakeFd);

  int listenFd_;
  SSL_CTX* tls_;
  RequestHandler handler_;
  LoopLimits limits_;
  std::vector<std::thread> workers_;
  std::vector<int> wakeWrite_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};
  std::atomic<std::size_t> open_{0};
};

}  // namespace lumora::serve
