// The content server against clients that try to starve or overload it:
// slow heads, request bodies, oversized heads, weak TLS suites.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content_tree.h"
#include "lumora-serve/content_server.h"
#include "lumora-serve/request_head.h"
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
  TlsClient(int port, int maxVersion = 0, const char* ciphers = nullptr)
      : ctx_(SSL_CTX_new(TLS_client_method())), fd_(connectLoopback(port)) {
    if (maxVersion) SSL_CTX_set_max_proto_version(ctx_.get(), maxVersion);
    if (ciphers) SSL_CTX_set_cipher_list(ctx_.get(), ciphers);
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
  // Everything until the server closes (or 5 s pass).
  std::string readAll() {
    std::string out;
    char buf[4096];
    for (int n; (n = SSL_read(ssl_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  std::unique_ptr<SSL_CTX, CtxFree> ctx_;
  int fd_;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
};

class HostileClients : public ::testing::Test {
 public:
  void SetUp() override {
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
  EXPECT_EQ(res->status, 200);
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

TEST_P(RefusedRequests, AreAnsweredAndClosedWithoutReadingOn) {
  TlsClient c(server->httpsPort());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.send(GetParam().head));
  // Whatever the client then sends is never read: the server has closed.
  c.send(std::string(64 * 1024, 'b'));
  std::string reply = c.readAll();
  EXPECT_EQ(reply.rfind(std::string("HTTP/1.1 ") + GetParam().status, 0), 0u) << reply;
  EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  EXPECT_TRUE(answersWithinASecond());
}

INSTANTIATE_TEST_SUITE_P(
    Serve, RefusedRequests,
    ::testing::Values(
        RefusedRequest{"large_post", "POST /Lumora/Math_01/q01.lcm HTTP/1.1\r\nHost: x\r\nContent-Length: 209715200\r\n\r\n", "413"},
        RefusedRequest{"chunked_post", "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n", "413"},
        RefusedRequest{"get_with_a_body", "GET /Lumora/Math_01/q01.lcm HTTP/1.1\r\nContent-Length: 5\r\n\r\n", "413"},
        RefusedRequest{"head_too_large", "GET / HTTP/1.1\r\nX: " + std::string(9000, 'a'), "431"},
        RefusedRequest{"not_http", "HELLO\r\n\r\n", "400"}),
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

TEST(RequestHead, ParsesWhatItNeedsAndRefusesTheRest) {
  struct Case {
    std::string head;
    bool valid;
    std::string path;
    bool keepAlive, body;
  };
  const Case cases[] = {
      {"GET /a/b.lcm HTTP/1.1\r\nHost: x\r\n\r\n", true, "/a/b.lcm", true, false},
      {"GET /a%2e%2E/%00?q=1 HTTP/1.1\r\n\r\n", true, std::string("/a../\0", 6), true, false},
      {"HEAD /x HTTP/1.0\r\n\r\n", true, "/x", false, false},
      {"GET /x HTTP/1.0\r\nconnection: Keep-Alive\r\n\r\n", true, "/x", true, false},
      {"GET /x HTTP/1.1\r\nConnection: close\r\n\r\n", true, "/x", false, false},
      {"POST /x HTTP/1.1\r\ncontent-length: 0\r\n\r\n", true, "/x", true, false},
      {"POST /x HTTP/1.1\r\nContent-Length:  12 \r\n\r\n", true, "/x", true, true},
      {"PUT /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", true, "/x", true, true},
      {"GET /x%zz HTTP/1.1\r\n\r\n", false, "", false, false},
      {"GET /x%4 HTTP/1.1\r\n\r\n", false, "", false, false},
      {"GET x HTTP/1.1\r\n\r\n", false, "", false, false},
      {"GET /x HTTP/2.0\r\n\r\n", false, "", false, false},
      {"get /x HTTP/1.1\r\n\r\n", false, "", false, false},
      {"GET /x HTTP/1.1\r\nno colon\r\n\r\n", false, "", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    ASSERT_EQ(serve::requestHeadLength(c.head), c.head.size());
    auto r = serve::parseRequestHead(c.head);
    ASSERT_EQ(r.has_value(), c.valid);
    if (!r) continue;
    EXPECT_EQ(r->path, c.path);
    EXPECT_EQ(r->keepAlive, c.keepAlive);
    EXPECT_EQ(r->announcesBody, c.body);
  }
  EXPECT_EQ(serve::requestHeadLength("GET / HTTP/1.1\r\nHost: x\r\n"), 0u);
}

}  // namespace
}  // namespace lumora::serve_test
