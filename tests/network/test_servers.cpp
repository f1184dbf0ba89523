#include "test_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <httplib.h>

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

std::size_t number(const httplib::Request& req) { return std::stoul(req.matches[1].str()); }

}  // namespace

std::string testBody(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  std::uint32_t x = 2463534242u ^ (seed * 2654435761u);
  for (auto& c : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x & 0xff);
  }
  return out;
}

std::size_t testFileSize(int i) { return 500 + static_cast<std::size_t>(i) * 7919 % 150000; }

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
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard<std::mutex> lock(mutex_);
    clientPorts_.insert(req.remote_port);
    paths_.push_back(req.path);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  s.Get(R"(/body/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(testBody(number(req)), "application/octet-stream");
  });
  s.Get(R"(/file/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    int i = static_cast<int>(number(req));
    res.set_content(testBody(testFileSize(i), static_cast<unsigned>(i)), "application/octet-stream");
  });
  s.Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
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
  s.Get("/cut", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(10000, "application/octet-stream", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;  // drop the connection with 6000 bytes owed
      std::string part = testBody(4000);
      return sink.write(part.data(), part.size());
    });
  });
  s.Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [this](std::size_t, httplib::DataSink& sink) {
      std::string piece(16384, 'e');
      return !stopping_ && sink.write(piece.data(), piece.size());
    });
  });
  s.Get(R"(/drip/(\d+)(/.*)?)", [this](const httplib::Request& req, httplib::Response& res) {
    res.set_content_provider(number(req), "application/octet-stream",
                             [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset > 0) {
                                 std::unique_lock<std::mutex> lock(mutex_);
                                 heldChanged_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_.load(); });
                               }
                               return !stopping_ && sink.write("d", 1);
                             });
  });
  s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(1 << 20, "application/octet-stream",
                             [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                               std::this_thread::sleep_for(std::chrono::milliseconds(10));
                               std::string piece(1024, 's');
                               return !stopping_ && sink.write(piece.data(), piece.size());
                             });
  });

  port_ = s.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server could not bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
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

int LoopbackHttpServer::heldNow() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return heldNow_;
}

void LoopbackHttpServer::releaseHeld() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
  }
  heldChanged_.notify_all();
}

void LoopbackHttpServer::hold() {
  std::unique_lock<std::mutex> lock(mutex_);
  ++heldNow_;
  // Bounded, so that a test that forgets to release cannot hang the server.
  heldChanged_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
  --heldNow_;
}

TruncatingServer::TruncatingServer() {
  fd_ = listenLoopback(16, port_);
  thread_ = std::thread([fd = fd_] {
    for (;;) {
      int c = ::accept(fd, nullptr, nullptr);
      if (c < 0) return;  // the listening socket was shut down
      timeval tv{2, 0};
      ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      std::string request;
      char buf[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<std::size_t>(n));
      }
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 10000\r\nContent-Type: application/octet-stream\r\n\r\n" +
                          testBody(3000);
      ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  });
}

TruncatingServer::~TruncatingServer() {
  ::shutdown(fd_, SHUT_RDWR);
  thread_.join();
  ::close(fd_);
}

std::string TruncatingServer::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/file"; }

SilentListener::SilentListener() { fd_ = listenLoopback(16, port_); }

SilentListener::~SilentListener() { ::close(fd_); }

int closedPort() {
  int port = -1;
  int fd = listenLoopback(1, port);
  ::close(fd);
  return port;
}

}  // namespace lumora::testing
