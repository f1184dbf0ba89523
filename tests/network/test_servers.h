#pragma once
// Servers on 127.0.0.1 for the network tests: an HTTP(S) server with fixed
// routes, a raw socket server that cuts its body short, a relay that resets
// one connection attempt, a listener that never answers, and a port with
// nothing listening.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "test_ca.h"

namespace httplib {
class Server;
}

namespace lumora::testing {

// The same n bytes for the same seed, on both sides of a test.
std::string testBody(std::size_t n, unsigned seed = 0);
// The size of the body of route /file/<i>.
std::size_t testFileSize(int i);
// The bytes in a content coding: "gzip" or "deflate" (zlib's stream), as a
// server sends them under that Content-Encoding.
std::string codedAs(const std::string& plain, const std::string& coding);
// Coded bytes with one bit of their check at the end flipped (a gzip
// trailer's CRC, a zlib stream's Adler-32): whole, but wrong only at the end.
std::string withBadCheck(std::string coded);

// Routes:
//   /body/<n>       n bytes (testBody(n)) with a Content-Length
//   /file/<i>       testBody(testFileSize(i), i) with a Content-Length
//   /chunked/<n>    n bytes (testBody(n)) chunked, no length
//   /status/<code>  that status with a short text body (none for 204 and 304)
//   /cut            announces 10000 bytes, sends 4000, drops the connection
//   /slow           announces 1 MiB, sends 1 KiB every 10 ms
//   /held/<n>       waits until releaseHeld(), then n bytes (testBody(n))
//   /held-close/<n> the same under "Connection: close": its connection is not kept
//   /endless        chunked, no length, never ends
//   /drip/<n>[/...] announces n bytes and sends one a second
//   /coded/<c>/<i>  the body of /file/<i> in coding c (gzip, deflate) under
//                   Content-Encoding c, with the coded length; raw-<c>: the
//                   plain bytes under Content-Encoding c; badcrc-<c>: coded,
//                   with a bad check at the end (withBadCheck)
//   /zeros/<n>      n zero bytes gzip-coded (a few bytes per KiB)
// Every reply is sent this way whatever the request asks, as RFC 9110 lets a
// server do when the request names no coding. Connections are kept alive
// between requests (up to 100 each).
class LoopbackHttpServer {
 public:
  // HTTPS with the given certificate and key; plain HTTP when tls is null.
  explicit LoopbackHttpServer(const Identity* tls);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  int port() const { return port_; }
  // "<scheme>://127.0.0.1:<port><path>"
  std::string url(const std::string& path) const;

  // Client connections that have sent a request so far (told apart by their port).
  std::size_t connectionsSeen() const;
  // Every path requested so far, in the order the requests arrived.
  std::vector<std::string> pathsRequested() const;
  // Requests so far that sent an Accept-Encoding header.
  int requestsNamingCodings() const;
  // Requests of /held/<n> waiting now; releaseHeld() answers them and every
  // later one, releaseOne() one of them (or the next to come).
  int heldNow() const;
  void releaseHeld();
  void releaseOne();

 private:
  void hold();

  mutable std::mutex mutex_;
  std::condition_variable heldChanged_;
  std::set<int> clientPorts_;
  std::vector<std::string> paths_;
  int namingCodings_ = 0;
  int heldNow_ = 0;
  bool released_ = false;
  int permits_ = 0;  // releaseOne() calls not yet taken by a held request
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  int port_ = -1;
  bool tls_ = false;
};

// Plain HTTP: every connection gets a response that announces 10000 bytes,
// then 3000 bytes of body, then the connection closes; the response comes
// pauseMs after the request. Blocking calls only, so any socket number serves.
class TruncatingServer {
 public:
  explicit TruncatingServer(int pauseMs = 0);
  ~TruncatingServer();
  TruncatingServer(const TruncatingServer&) = delete;
  TruncatingServer& operator=(const TruncatingServer&) = delete;
  std::string url() const;

 private:
  int fd_ = -1;
  int port_ = -1;
  std::thread thread_;
};

// A TCP relay on 127.0.0.1 in front of another loopback port: the connection
// accepted as number `reset` (from 1; 0 for none) is reset at once, before a
// byte of it is read, as a server with a full backlog or at its limit does;
// every other connection is relayed to the port both ways. With Later::Held,
// every connection after the first is accepted and left unread, which to the
// client is an attempt still under way, until it is reset or let through.
class ResettingRelay {
 public:
  enum class Later { Relayed, Held };
  ResettingRelay(int upstreamPort, int reset, Later later = Later::Relayed);
  ~ResettingRelay();
  ResettingRelay(const ResettingRelay&) = delete;
  ResettingRelay& operator=(const ResettingRelay&) = delete;
  int port() const { return port_; }
  int accepted() const { return accepted_; }
  // Connections held now.
  int held() const;
  // Resets the held connection accepted as number n.
  void resetHeld(int n);
  // Relays the connections held, and every later one at once.
  void releaseHeld();
  // Bytes relayed from the port to the clients so far.
  std::size_t bytesToClients() const { return toClients_; }

 private:
  void relay(int client);

  int fd_ = -1;
  int port_ = -1;
  int upstream_;
  int reset_;
  std::atomic<int> accepted_{0};
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  bool holding_;
  std::map<int, int> held_;  // accepted number -> socket
  std::atomic<std::size_t> toClients_{0};
  std::vector<std::thread> relays_;
  std::thread acceptor_;
};

// A port whose connections the kernel accepts and nobody ever reads or answers.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = -1;
};

// A loopback port with nothing listening on it (connections are refused).
int closedPort();

}  // namespace lumora::testing
