/*
 * Runs loopback servers on free ports that answer properly or misbehave in a chosen way: they hold
 * replies, drip bytes, cut bodies short, reset connections or stay silent. Bodies come from a
 * seeded generator, so a test can rebuild the expected bytes from the same size and seed. Handler
 * threads share counters and the hold state with the test under a mutex, and a condition variable
 * wakes held requests. Destructors of the threaded servers first signal the end, then join, so no
 * thread outlives the members it uses.
 */
#include "test_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <httplib.h>
#include <zlib.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace lumora::testing {
namespace {

// A TCP socket bound to 127.0.0.1 on a free port, listening.
int listenLoopback(int backlog, int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname below reads the choice back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("bind or listen on loopback");
  }
  port = ntohs(addr.sin_port);
  return fd;
}

// The routes that use this capture only digits in their first group, so stoul can fail only on a
// number out of range.
std::size_t number(const httplib::Request& req) { return std::stoul(req.matches[1].str()); }

}  // namespace

std::string testBody(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  // Each byte is the low byte of one xorshift step, so a body depends on n and seed alone, and a
  // shorter body is a prefix of a longer one with the same seed.
  std::uint32_t x = 2463534242u ^ (seed * 2654435761u);
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xff);
  }
  return out;
}

// For i from 0 up the sizes lie between 500 and 150499 and do not simply grow: 0 gives 500, 1
// gives 8419, and 19 gives 961, as 150461 wraps to 461.
std::size_t testFileSize(int i) { return 500 + static_cast<std::size_t>(i) * 7919 % 150000; }

std::string codedAs(const std::string& plain, const std::string& coding) {
  if (coding != "gzip" && coding != "deflate") throw std::invalid_argument("no coder for " + coding);
  z_stream z{};
  // 31: deflate in a gzip wrapper; 15: in a zlib wrapper, which is HTTP's "deflate".
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, coding == "gzip" ? 31 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("zlib");
  // deflateBound covers the worst case, so a single Z_FINISH call must reach Z_STREAM_END; any
  // other result is an error, thrown only after deflateEnd has freed the state.
  std::string out(deflateBound(&z, static_cast<uLong>(plain.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("zlib");
  return out;
}

std::string withBadCheck(std::string coded) {
  // gzip ends in its CRC-32 and the length; zlib's stream in its Adler-32.
  const bool gzip = coded.size() >= 2 && static_cast<unsigned char>(coded[0]) == 0x1f &&
                    static_cast<unsigned char>(coded[1]) == 0x8b;
  // In a stream of 100 bytes this is index 92 for gzip and 96 for zlib. The compressed data stays
  // intact, so a decoder can produce the whole body before the check fails.
  const std::size_t check = coded.size() - (gzip ? 8 : 4);
  coded[check] = static_cast<char>(coded[check] ^ 0x01);
  return coded;
}

LoopbackHttpServer::LoopbackHttpServer(const Identity* tls) : tls_(tls != nullptr) {
  std::signal(SIGPIPE, SIG_IGN);  // a client that hangs up must not end the test
  if (tls)
    server_ = std::make_unique<httplib::SSLServer>(tls->cert.get(), tls->key.get());
  else
    server_ = std::make_unique<httplib::Server>();
  if (!server_->is_valid()) throw std::runtime_error("test server could not be made");
  auto& s = *server_;
  s.new_task_queue = [] { return new httplib::ThreadPool(96); };  // every request of a big pass at once
  s.set_keep_alive_timeout(5);  // longer than a loaded test machine may leave a connection idle
  s.set_keep_alive_max_count(100);
  // Runs on the pool's threads before routing, so paths that no route matches are recorded too.
  // Unhandled passes the request on to its route.
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A kept-alive connection keeps its client port, so the set grows by connection and not by
    // request.
    clientPorts_.insert(req.remote_port);
    paths_.push_back(req.path);
    if (req.has_header("Accept-Encoding")) ++namingCodings_;
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Get(R"(/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(testBody(number(req)), "application/octet-stream");
  });
  s.Get(R"(/file/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    int i = static_cast<int>(number(req));
    res.set_content(testBody(testFileSize(i), static_cast<unsigned>(i)), "application/octet-stream");
  });
  // The prefix picks what is sent, and the header names the coding without it: raw-gzip sends
  // plain bytes labelled gzip, badcrc-gzip sends a gzip stream with a wrong checksum, and gzip a
  // correct one.
  s.Get(R"(/coded/([a-z-]+)/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    std::string coding = req.matches[1].str();
    const int i = std::stoi(req.matches[2].str());
    std::string body = testBody(testFileSize(i), static_cast<unsigned>(i));
    if (coding.starts_with("raw-")) {
      coding.erase(0, 4);
    } else if (coding.starts_with("badcrc-")) {
      coding.erase(0, 7);
      body = withBadCheck(codedAs(body, coding));
    } else {
      body = codedAs(body, coding);
    }
    res.set_header("Content-Encoding", coding);
    res.set_content(body, "application/octet-stream");
  });
  s.Get(R"(/zeros/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(codedAs(std::string(number(req), '\0'), "gzip"), "application/octet-stream");
  });
  s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    // The provider is called after this handler has returned, so the body and the progress live in
    // shared pointers. A body of 10000 goes out as 4096, 4096 and 1808 bytes.
    auto body = std::make_shared<std::string>(testBody(number(req)));
    auto sent = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider("application/octet-stream", [body, sent](std::size_t, httplib::DataSink& sink) {
      std::size_t n = std::min<std::size_t>(4096, body->size() - *sent);
      if (n > 0 && !sink.write(body->data() + *sent, n)) return false;
      *sent += n;
      if (*sent == body->size()) sink.done();
      return true;
    });
  });
  s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = static_cast<int>(number(req));
    if (res.status != 204 && res.status != 304) res.set_content("status page", "text/plain");  // these carry no body
  });
  s.Get(R"(/held/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
    hold();
    res.set_content(testBody(number(req)), "application/octet-stream");
  });
  s.Get(R"(/held-close/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
    hold();
    res.set_header("Connection", "close");
    res.set_content(testBody(number(req)), "application/octet-stream");
  });
  s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(10000, "application/octet-stream", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // drop the connection with 6000 bytes owed
      std::string part = testBody(4000);
      return sink.write(part.data(), part.size());
    });
  });
  s.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
    // Ends only when the client goes away or the server stops.
    res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
      std::string piece(16384, 'e');
      return !stopping_ && sink.write(piece.data(), piece.size());
    });
  });
  s.Get(R"(/drip/(\d+)(/.*)?)", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content_provider(number(req), "application/octet-stream",
                             [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               // The first byte goes out at once and each later one a second after
                               // the last, so /drip/5 takes about four seconds. Waiting on
                               // heldChanged_ instead of sleeping lets the destructor end the
                               // pause early.
                               if (offset > 0) {
                                 std::unique_lock<std::mutex> lock(mutex_);
                                 heldChanged_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_.load(); });
                               }
                               return !stopping_ && sink.write("d", 1);
                             });
  });
  s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
    // 1 MiB in pieces of 1 KiB with 10 ms before each: 1024 pieces, so at least ten seconds. The
    // short sleeps also let stopping_ be noticed soon.
    res.set_content_provider(1 << 20, "application/octet-stream",
                             [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(10));
                               std::string piece(1024, 's');
                               return !stopping_ && sink.write(piece.data(), piece.size());
                             });
  });

  // Binding here, before the thread starts, makes port_ valid for url() and lets a failure throw
  // from the constructor.
  port_ = s.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server could not bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Set before releaseHeld() takes the mutex: a drip handler then either sees the flag or is
  // already waiting when the notify comes.
  stopping_ = true;
  releaseHeld();
  server_->stop();
  thread_.join();
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::size_t LoopbackHttpServer::connectionsSeen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clientPorts_.size();
}

std::vector<std::string> LoopbackHttpServer::pathsRequested() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return paths_;
}

int LoopbackHttpServer::requestsNamingCodings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return namingCodings_;
}

int LoopbackHttpServer::heldNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heldNow_;
}

void LoopbackHttpServer::releaseHeld() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Never cleared, so requests to the held routes that arrive later pass straight through.
    released_ = true;
  }
  heldChanged_.notify_all();
}

void LoopbackHttpServer::releaseOne() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Permits are counted, not just signalled: one given while nothing is held lets the next held
    // request through.
    ++permits_;
  }
  heldChanged_.notify_all();
}

void LoopbackHttpServer::hold() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++heldNow_;
  // Bounded, so that a test that forgets to release cannot hang the server.
  heldChanged_.wait_for(lock, std::chrono::seconds(20), [this] { return released_ || permits_ > 0; });
  // Every waiter wakes, but permits are spent under the lock: with one permit and three waiting,
  // the first takes it and the others wait again. After releaseHeld() none are spent.
  if (!released_ && permits_ > 0) --permits_;
  --heldNow_;
}

TruncatingServer::TruncatingServer(int pauseMs) {
  fd_ = listenLoopback(16, port_);
  thread_ = std::thread([fd = fd_, pauseMs] {
    for (;;) {
      int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) return;  // the listening socket was shut down
      // Connections are served one after another, so a client that sends nothing may block the
      // loop for two seconds at most per read.
      timeval tv{2, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::string request;
      char buf[1024];
      // The request is read before closing, because closing with unread input can send a reset
      // that costs the client the reply.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
      // Promises 10000 bytes and sends 3000, so the close leaves 7000 owed.
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\nContent-Type: application/octet-stream\r\n\r\n" +
                          testBody(3000);
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  });
}

TruncatingServer::~TruncatingServer() {
  ::shutdown(fd_, SHUT_RDWR);
  // The shutdown makes accept fail and ends the loop. The descriptor is closed only after the
  // join, so its number cannot be reused while the thread still accepts on it.
  thread_.join();
  ::close(fd_);
}

std::string TruncatingServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file"; }

namespace {

void resetNow(int fd) {
  linger now{1, 0};  // close with a reset, not a goodbye
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
  ::close(fd);
}

}  // namespace

ResettingRelay::ResettingRelay(int upstreamPort, int reset, Later later)
    : upstream_(upstreamPort), reset_(reset), holding_(later == Later::Held) {
  fd_ = listenLoopback(SOMAXCONN, port_);
  acceptor_ = std::thread([this] {
    for (;;) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;  // the listening socket was shut down
      // Connections are numbered from 1 in the order accepted; a reset_ of 0 matches none.
      const int n = ++accepted_;
      if (n == reset_) {
        resetNow(c);
        continue;
      }
      // The lock spans both the test of holding_ and the insertion, so releaseHeld() cannot miss a
      // connection. The first one is relayed even when later ones are held.
      std::lock_guard<std::mutex> lock(mutex_);
      if (holding_ && n > 1)
        held_[n] = c;
      else
        relays_.emplace_back([this, c] { relay(c); });
    }
  });
}

ResettingRelay::~ResettingRelay() {
  stopping_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  // Joined first: after this nothing adds to relays_ or held_, so both can be walked without the
  // lock. The relays see stopping_ within one poll of 100 ms.
  acceptor_.join();
  for (auto& r : relays_) r.join();
  for (auto& [n, c] : held_) ::close(c);
  ::close(fd_);
}

int ResettingRelay::held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(held_.size());
}

void ResettingRelay::resetHeld(int n) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = held_.find(n);
  // n is the accept number, so 2 is the lowest that can be held.
  if (it == held_.end()) throw std::logic_error("connection " + std::to_string(n) + " is not held");
  resetNow(it->second);
  held_.erase(it);
}

void ResettingRelay::releaseHeld() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Cleared under the lock, so connections accepted from now on are relayed at once.
  holding_ = false;
  for (auto& [n, c] : held_) relays_.emplace_back([this, c = c] { relay(c); });
  held_.clear();
}

void ResettingRelay::relay(int client) {
  int server = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(upstream_));
  if (server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
    char buf[16384];
    // Until either side hangs up; the poll's bound lets the relay see the end of the test.
    while (!stopping_) {
      if (::poll(fds, 2, 100) < 0) break;
      bool open = true;
      for (int from = 0; from < 2 && open; ++from) {
        // revents also reports hang-ups and errors; recv then returns 0 or less once the data is
        // drained, which ends the relay.
        if (!fds[from].revents) continue;
        ssize_t n = ::recv(fds[from].fd, buf, sizeof buf, 0);
        // 1 - from is the opposite side. A short send counts as a hang-up too, so no bytes are
        // silently dropped from a running relay.
        open = n > 0 && ::send(fds[1 - from].fd, buf, static_cast<std::size_t>(n), MSG_NOSIGNAL) == n;
        if (open && from == 1) toClients_ += static_cast<std::size_t>(n);
      }
      if (!open) break;
    }
  }
  if (server >= 0) ::close(server);
  ::close(client);
}

// Nothing ever calls accept: the kernel completes the connection from the backlog, so a client
// connects and then waits for an answer that does not come.
SilentListener::SilentListener() { fd_ = listenLoopback(16, port_); }

SilentListener::~SilentListener() { ::close(fd_); }

// Listening briefly yields a port that was free; after the close nothing listens there, so a
// connect is refused at once.
int closedPort() {
  int port = -1;
  int fd = listenLoopback(1, port);
  ::close(fd);
  return port;
}

}  // namespace lumora::testing
