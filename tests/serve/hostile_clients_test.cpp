// The content server against clients that try to starve or overload it:
// slow heads, pipelining floods, request bodies, malformed and oversized
// heads, weak TLS suites.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content_tree.h"
#include "lumora-serve/content_server.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using serve::ContentServer;
using serve::ServeOptions;

int connectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  timeval limit{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

struct CtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

// A raw TLS client without certificate checks: these tests are about what the
// server does with the bytes, not about trust.
class TlsClient {
 public:
  // alpn: protocols offered, in ALPN's wire form ("\x02h2\x08http/1.1").
  TlsClient(int port, int maxVersion = 0, const char* ciphers = nullptr, const std::string& alpn = "")
      : ctx_(SSL_CTX_new(TLS_client_method())), fd_(connectLoopback(port)) {
    if (maxVersion) SSL_CTX_set_max_proto_version(ctx_.get(), maxVersion);
    if (ciphers) SSL_CTX_set_cipher_list(ctx_.get(), ciphers);
    if (!alpn.empty())
      SSL_CTX_set_alpn_protos(ctx_.get(), reinterpret_cast<const unsigned char*>(alpn.data()),
                              static_cast<unsigned>(alpn.size()));
    // Non-blocking writes may go out in parts, each retried from where it stands.
    SSL_CTX_set_mode(ctx_.get(), SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    ssl_ = SSL_new(ctx_.get());
    SSL_set_fd(ssl_, fd_);
    connected_ = fd_ >= 0 && SSL_connect(ssl_) == 1;
  }
  ~TlsClient() {
    SSL_free(ssl_);
    if (fd_ >= 0) ::close(fd_);
  }
  TlsClient(const TlsClient&) = delete;
  TlsClient& operator=(const TlsClient&) = delete;

  bool connected() const { return connected_; }
  bool send(const std::string& bytes) { return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0; }
  int fd() const { return fd_; }
  // Without blocking (on a non-blocking socket): bytes written or read, 0
  // when the socket would block, -1 when the connection is over.
  int trySend(const char* bytes, std::size_t n) {
    int r = SSL_write(ssl_, bytes, static_cast<int>(n));
    return r > 0 ? r : wouldBlock(r) ? 0 : -1;
  }
  int tryRead(std::string& into) {
    char buf[16384];
    int r = SSL_read(ssl_, buf, sizeof buf);
    if (r > 0) into.append(buf, static_cast<std::size_t>(r));
    return r > 0 ? r : wouldBlock(r) ? 0 : -1;
  }
  std::string protocol() const {
    const unsigned char* p = nullptr;
    unsigned n = 0;
    SSL_get0_alpn_selected(ssl_, &p, &n);
    return std::string(reinterpret_cast<const char*>(p), n);
  }
  // Everything until the server closes (or 5 s pass).
  std::string readAll() {
    std::string out;
    char buf[4096];
    for (int n; (n = SSL_read(ssl_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  bool wouldBlock(int r) const {
    int e = SSL_get_error(ssl_, r);
    return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
  }
  std::unique_ptr<SSL_CTX, CtxFree> ctx_;
  int fd_;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
};

class HostileClients : public ::testing::Test {
 public:
  void SetUp() override {
    // A raw client writing on after the server closed gets EPIPE, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    writeTree(dir.path() / "server", sampleFiles());
    ServeOptions o;
    o.root = dir.path() / "server";
    o.httpsPort = 0;
    o.probePort = 0;
    o.caOut = dir.path() / "ca.pem";
    server = std::make_unique<ContentServer>(o);
    server->start();
  }

  // A normal GET of a file, with a second to answer.
  bool answersWithinASecond() const {
    httplib::SSLClient c("127.0.0.1", server->httpsPort());
    c.set_ca_cert_path((dir.path() / "ca.pem").string());
    c.enable_server_certificate_verification(true);
    c.set_connection_timeout(1);
    c.set_read_timeout(1);
    c.set_write_timeout(1);
    auto res = c.Get("/Lumora/Math_01/q01.lcm");
    return res && res->status == 200;
  }

  testing::TempDir dir;
  std::unique_ptr<ContentServer> server;
};

TEST_F(HostileClients, ANormalGetIsAnsweredWhileTwoHundredSlowClientsHangOn) {
  // Half stall in the TLS handshake, half send their head a byte at a time.
  std::vector<int> raw;
  std::vector<std::unique_ptr<TlsClient>> slow;
  for (int i = 0; i < 100; ++i) {
    raw.push_back(connectLoopback(server->httpsPort()));
    ASSERT_GE(raw.back(), 0);
    ASSERT_EQ(::send(raw.back(), "\x16", 1, MSG_NOSIGNAL), 1);
    slow.push_back(std::make_unique<TlsClient>(server->httpsPort()));
    ASSERT_TRUE(slow.back()->connected());
    ASSERT_TRUE(slow.back()->send("G"));
  }
  const std::string head = "ET /Lumora/Math_01/q01.lcm HTTP/1.1\r\nHost: x\r\n";
  for (std::size_t at = 0; at < 3; ++at) {
    for (auto& c : slow) ASSERT_TRUE(c->send(head.substr(at, 1)));
    EXPECT_TRUE(answersWithinASecond()) << "round " << at;
  }
  httplib::Client probe("127.0.0.1", server->probePort());
  probe.set_read_timeout(1);
  auto res = probe.Get("/probe");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  for (int fd : raw) ::close(fd);
}

TEST_F(HostileClients, AClientTooSlowWithItsHeadIsClosed) {
  ServeOptions o;
  o.root = dir.path() / "server";
  o.httpsPort = 0;
  o.probePort = 0;
  o.clientTime = std::chrono::milliseconds(300);
  ContentServer quick(o);
  quick.start();
  TlsClient c(quick.httpsPort());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.send("GET /Lumora/Math_01/q01.lcm HTTP/1.1\r\n"));
  auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(c.readAll(), "") << "closed without an answer";
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4));
}

struct RefusedRequest {
  const char* name;
  std::string head;
  const char* status;
};

class RefusedRequests : public HostileClients, public ::testing::WithParamInterface<RefusedRequest> {};

TEST_P(RefusedRequests, AreAnsweredAndClosed) {
  TlsClient c(server->httpsPort());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.send(GetParam().head));
  // What the client sends on is not taken as a request: the server closes,
  // within a bound of its own, however much follows.
  c.send(std::string(64 * 1024, 'b'));
  auto began = std::chrono::steady_clock::now();
  std::string reply = c.readAll();
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(5));
  EXPECT_EQ(reply.find("HTTP/1.1 200"), std::string::npos) << reply;
  EXPECT_EQ(reply.rfind(std::string("HTTP/1.1 ") + GetParam().status, 0), 0u) << reply;
  EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  EXPECT_TRUE(answersWithinASecond());
}

INSTANTIATE_TEST_SUITE_P(
    Serve, RefusedRequests,
    ::testing::Values(
        RefusedRequest{"large_post", "POST /Lumora/Math_01/q01.lcm HTTP/1.1\r\nHost: x\r\nContent-Length: 209715200\r\n\r\n", "413"},
        RefusedRequest{"chunked_post", "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "413"},
        RefusedRequest{"get_with_a_body", "GET /Lumora/Math_01/q01.lcm HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\n", "413"},
        RefusedRequest{"head_line_too_large", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), "400"},
        RefusedRequest{"not_http", "HELLO / HTTP/1.1\r\n\r\n", "400"},
        // Heads that smuggle a body past a proxy that reads them otherwise.
        RefusedRequest{"space_before_the_colon",
                       "GET /Lumora/Math_01/q01.lcm HTTP/1.1\r\nHost: x\r\nContent-Length : 5\r\n\r\nhello", "400"},
        RefusedRequest{"tab_before_the_colon",
                       "POST /Lumora/Math_01/q01.lcm HTTP/1.1\r\nHost: x\r\nTransfer-Encoding\t: chunked\r\n\r\n0\r\n\r\n", "400"},
        RefusedRequest{"line_starting_with_a_space",
                       "GET /Lumora/Math_01/q01.lcm HTTP/1.1\r\nHost: x\r\n Transfer-Encoding: chunked\r\n\r\n", "400"},
        RefusedRequest{"length_and_chunked",
                       "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n", "400"},
        RefusedRequest{"two_lengths",
                       "GET /x HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n", "400"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(HostileClients, OffersTls13AndTls12AeadSuitesOnly) {
  struct Case {
    const char* name;
    int maxVersion;
    const char* ciphers;
    bool accepted;
  };
  const Case cases[] = {
      {"TLS 1.3", 0, nullptr, true},
      {"TLS 1.2 AES-GCM", TLS1_2_VERSION, "ECDHE+AESGCM", true},
      {"TLS 1.2 ChaCha20", TLS1_2_VERSION, "ECDHE+CHACHA20", true},
      {"TLS 1.2 CBC only", TLS1_2_VERSION, "ECDHE+AES+SHA1:ECDHE+AES+SHA256:ECDHE+AES+SHA384:AES128-SHA:AES256-SHA", false},
      {"TLS 1.1", TLS1_1_VERSION, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlsClient client(server->httpsPort(), c.maxVersion, c.ciphers);
    EXPECT_EQ(client.connected(), c.accepted);
  }
}

TEST(ServeDefaults, ListenOnLoopbackUnlessToldOtherwise) { EXPECT_EQ(ServeOptions{}.bind, "127.0.0.1"); }

TEST_F(HostileClients, AlpnOffersHttp2AndHttp11StillServes) {
  TlsClient h2(server->httpsPort(), 0, nullptr, std::string("\x02h2\x08http/1.1", 12));
  ASSERT_TRUE(h2.connected());
  EXPECT_EQ(h2.protocol(), "h2");
  TlsClient h1(server->httpsPort(), 0, nullptr, std::string("\x08http/1.1", 9));
  ASSERT_TRUE(h1.connected());
  EXPECT_EQ(h1.protocol(), "http/1.1");
  ASSERT_TRUE(h1.send("GET /Lumora/Math_01/q03.lcm HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(h1.readAll().rfind("HTTP/1.1 200", 0), 0u);
}

// Plain HTTP with TlsClient's calls, for the probe port.
class PlainClient {
 public:
  explicit PlainClient(int port) : fd_(connectLoopback(port)) {}
  ~PlainClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  PlainClient(const PlainClient&) = delete;
  PlainClient& operator=(const PlainClient&) = delete;
  bool connected() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  int trySend(const char* bytes, std::size_t n) {
    ssize_t r = ::send(fd_, bytes, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    return r >= 0 ? static_cast<int>(r) : (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  }
  int tryRead(std::string& into) {
    char buf[16384];
    ssize_t r = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (r > 0) into.append(buf, static_cast<std::size_t>(r));
    return r > 0 ? static_cast<int>(r) : r == 0 ? -1 : (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  }

 private:
  int fd_;
};

// A client that pipelines requests as fast as it can and reads every answer:
// it writes whenever it can while fewer than Window answers are due, so the
// server always has the next request waiting. It opens its connection again
// when the server closes it (after its keep-alive request count).
class Pipeliner {
 public:
  template <class Client>
  static std::unique_ptr<Pipeliner> start(int port, const std::string& request) {
    auto p = std::make_unique<Pipeliner>();
    p->thread_ = std::thread([raw = p.get(), port, request] { raw->run<Client>(port, request); });
    return p;
  }
  ~Pipeliner() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  long answers() const { return answers_; }

 private:
  template <class Client>
  void run(int port, const std::string& request) {
    constexpr long Window = 256;
    while (!stop_) {
      Client c(port);
      if (!c.connected()) continue;
      ::fcntl(c.fd(), F_SETFL, ::fcntl(c.fd(), F_GETFL) | O_NONBLOCK);
      long sent = 0, answered = 0;
      std::size_t partSent = 0;  // of the request being written
      std::string received;
      bool open = true;
      while (!stop_ && open) {
        pollfd p{c.fd(), static_cast<short>(POLLIN | (sent - answered < Window ? POLLOUT : 0)), 0};
        ::poll(&p, 1, 100);
        while (open && sent - answered < Window) {
          int n = c.trySend(request.data() + partSent, request.size() - partSent);
          if (n <= 0) {
            open = n == 0;
            break;
          }
          partSent += static_cast<std::size_t>(n);
          if (partSent == request.size()) {
            partSent = 0;
            ++sent;
          }
        }
        for (int n; open && (n = c.tryRead(received)) != 0;) open = n > 0;
        // Answers counted by their status lines; the tail kept for a line cut in two.
        for (std::size_t at; (at = received.find("HTTP/1.1 ")) != std::string::npos;) {
          ++answered;
          ++answers_;
          received.erase(0, at + 9);
        }
        if (received.size() > 8) received.erase(0, received.size() - 8);
      }
    }
  }
  std::atomic<bool> stop_{false};
  std::atomic<long> answers_{0};
  std::thread thread_;
};

TEST_F(HostileClients, FreshProbesAndGetsAreAnsweredBesideEightPipeliningClients) {
  const int https = server->httpsPort(), probePort = server->probePort();
  std::vector<std::unique_ptr<Pipeliner>> floods;
  for (int i = 0; i < 4; ++i) {
    floods.push_back(Pipeliner::start<TlsClient>(https, "GET /Lumora/Math_01/q03.lcm HTTP/1.1\r\nHost: x\r\n\r\n"));
    floods.push_back(Pipeliner::start<PlainClient>(probePort, "GET /probe HTTP/1.1\r\nHost: x\r\n\r\n"));
  }
  // The floods are under way before the fresh clients come.
  auto flowing = [&] {
    return std::all_of(floods.begin(), floods.end(), [](const auto& f) { return f->answers() > 0; });
  };
  for (int i = 0; i < 1000 && !flowing(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(flowing()) << "a pipelining client got no answer";

  std::vector<long> before;
  for (const auto& f : floods) before.push_back(f->answers());

  using Clock = std::chrono::steady_clock;
  Clock::duration slowestProbe{}, slowestGet{};
  // One request on a connection of its own; the time it took goes to slowest.
  auto fresh = [](auto& client, const char* path, Clock::duration& slowest) {
    auto began = Clock::now();
    client.set_connection_timeout(8);
    client.set_read_timeout(8);
    auto res = client.Get(path);
    slowest = std::max(slowest, Clock::now() - began);
    return res;
  };
  for (int i = 0; i < 20; ++i) {
    httplib::Client probe("127.0.0.1", probePort);
    auto res = fresh(probe, "/probe", slowestProbe);
    ASSERT_TRUE(res) << "probe " << i << ": " << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 204);

    httplib::SSLClient c("127.0.0.1", https);
    c.set_ca_cert_path((dir.path() / "ca.pem").string());
    c.enable_server_certificate_verification(true);
    auto got = fresh(c, "/Lumora/Math_01/q01.lcm", slowestGet);
    ASSERT_TRUE(got) << "GET " << i << ": " << httplib::to_string(got.error());
    EXPECT_EQ(got->status, 200);
  }
  auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  RecordProperty("slowest_probe_ms", static_cast<int>(ms(slowestProbe)));
  RecordProperty("slowest_get_ms", static_cast<int>(ms(slowestGet)));
  std::cout << "slowest fresh probe " << ms(slowestProbe) << " ms, slowest fresh GET " << ms(slowestGet) << " ms, "
            << "\n";
  // No client holds the server: every pipeliner went on being answered too.
  for (std::size_t i = 0; i < floods.size(); ++i) EXPECT_GT(floods[i]->answers(), before[i]) << "pipeliner " << i;
  // The app gives a probe 4 s; a fresh request must never come near that.
  EXPECT_LT(slowestProbe, std::chrono::seconds(4));
  EXPECT_LT(slowestGet, std::chrono::seconds(4));
}

}  // namespace
}  // namespace lumora::serve_test
