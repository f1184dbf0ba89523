// Transfers to one host sharing its connections: a few kept alive over
// HTTP/1.1 with the rest queued, one connection over HTTP/2 (nginx), and the
// queue keeping cancelling and failures to the transfers they belong to.
#include <gtest/gtest.h>

#include "loader_batch.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content_tree.h"
#include "lumora-serve/test_certificate.h"
#include "nginx_server.h"
#include "platform/net/http_client.h"
#include "platform/net/net_settings.h"
#include "platform/net/url_loader.h"
#include "test_ca.h"
#include "test_servers.h"
#include "test_support.h"

namespace lumora {
namespace {

using Batch = testing::LoaderBatch;
using testing::testBody;

constexpr std::size_t MaxPerHost = 6;

Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// An HTTPS server without HTTP/2 (cpp-httplib) and a runtime that trusts it.
class SharedConnections : public ::testing::Test {
 protected:
  SharedConnections() : identity_(ca_.issue("IP:127.0.0.1")), server_(&identity_) {
    t->setSetting(settings::CaFile, ca_.writePem(t.dataDir() / "ca.pem").string());
  }
  HttpClient& client() { return t->extension<HttpClient>(); }
  void settle() { ASSERT_TRUE(t->settle(20000)); }
  // Runs the loop until the condition holds, for a bounded number of turns.
  template <class Condition>
  bool runUntil(Condition condition) {
    for (int i = 0; i < 4000 && !condition(); ++i) {
      client().wait(5);
      t->tick();
    }
    return condition();
  }
  std::vector<std::string> fileUrls(int n) const {
    std::vector<std::string> urls;
    for (int i = 0; i < n; ++i) urls.push_back(server_.url("/file/" + std::to_string(i)));
    return urls;
  }
  static void expectFilesWhole(const Batch& b, int n) {
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE("file " + std::to_string(i));
      ASSERT_EQ(b.got[static_cast<std::size_t>(i)].completes, 1);
      EXPECT_TRUE(b.got[static_cast<std::size_t>(i)].body ==
                  asBytes(testBody(testing::testFileSize(i), static_cast<unsigned>(i))));
    }
  }

  testing::TestCa ca_{"lumora test CA"};
  testing::Identity identity_;
  testing::LoopbackHttpServer server_;  // outlives the client's open connections
  testing::TestRuntime t;
  Scope owner;
};

TEST_F(SharedConnections, ManyRequestsAtOnceShareAFewConnectionsKeptAlive) {
  constexpr int N = 40;
  Batch first(owner, fileUrls(N));
  EXPECT_EQ(client().running(), static_cast<std::size_t>(N));  // all asked for; the transport queues
  settle();
  expectFilesWhole(first, N);
  std::size_t connections = server_.connectionsSeen();
  EXPECT_GE(connections, 1u);
  EXPECT_LE(connections, MaxPerHost);
  EXPECT_EQ(client().connectionsOpened(), connections);

  // A later batch goes over the connections kept open.
  Batch again(owner, fileUrls(10));
  settle();
  expectFilesWhole(again, 10);
  EXPECT_EQ(server_.connectionsSeen(), connections);
  EXPECT_EQ(client().connectionsOpened(), connections);
  EXPECT_TRUE(t.diags.empty()) << t.diags.front();
}

TEST_F(SharedConnections, AtMostSixRunAtOnceAndTheRestWaitTheirTurn) {
  std::vector<std::string> urls;
  for (int i = 0; i < 10; ++i) urls.push_back(server_.url("/held/" + std::to_string(100 + i)));
  Batch b(owner, urls);
  ASSERT_TRUE(runUntil([&] { return server_.heldNow() == static_cast<int>(MaxPerHost); }));
  // A while longer: still no seventh request reaches the server.
  for (int i = 0; i < 20; ++i) {
    client().wait(5);
    t->tick();
  }
  EXPECT_EQ(server_.heldNow(), static_cast<int>(MaxPerHost));
  EXPECT_EQ(server_.pathsRequested().size(), MaxPerHost);
  EXPECT_EQ(client().running(), 10u);

  server_.releaseHeld();
  settle();
  for (std::size_t i = 0; i < urls.size(); ++i) {
    SCOPED_TRACE(urls[i]);
    ASSERT_EQ(b.got[i].completes, 1);
    EXPECT_TRUE(b.got[i].body == asBytes(testBody(100 + i)));
  }
  EXPECT_EQ(server_.connectionsSeen(), MaxPerHost);
}

TEST_F(SharedConnections, QueuedTransferCancelledByItsScopeNeverStarts) {
  std::vector<std::string> held;
  for (std::size_t i = 0; i < MaxPerHost; ++i) held.push_back(server_.url("/held/10"));
  Batch running(owner, held);
  ASSERT_TRUE(runUntil([&] { return server_.heldNow() == static_cast<int>(MaxPerHost); }));

  // Every connection is busy: these two queue.
  Scope leaving;
  Batch queued(leaving, {server_.url("/body/7"), server_.url("/chunked/8")});
  for (int i = 0; i < 10; ++i) {
    client().wait(5);
    t->tick();
  }
  EXPECT_EQ(client().running(), MaxPerHost + 2);
  leaving.cancel();
  EXPECT_EQ(client().running(), MaxPerHost);

  server_.releaseHeld();
  settle();
  t->runFrames(5);
  for (const auto& r : running.got) EXPECT_EQ(r.completes, 1);
  for (const auto& r : queued.got) EXPECT_TRUE(r.nothing());
  for (const auto& path : server_.pathsRequested()) EXPECT_EQ(path, "/held/10");
  EXPECT_EQ(client().running(), 0u);
  EXPECT_TRUE(t.diags.empty()) << t.diags.front();
}

TEST_F(SharedConnections, ConnectionLostMidRunFailsOnlyItsTransfer) {
  constexpr int N = 30;
  auto urls = fileUrls(N);
  std::string cut = server_.url("/cut");
  urls.insert(urls.begin() + 3, cut);  // early, so that most others queue behind it
  Batch b(owner, urls);
  settle();

  ASSERT_EQ(t.diags.size(), 1u);
  EXPECT_NE(t.diags[0].find(cut), std::string::npos) << t.diags[0];
  EXPECT_EQ(b.got[3].completes, 0);
  for (int i = 0; i < N; ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    const auto& r = b.got[static_cast<std::size_t>(i < 3 ? i : i + 1)];
    ASSERT_EQ(r.completes, 1);
    EXPECT_TRUE(r.body == asBytes(testBody(testing::testFileSize(i), static_cast<unsigned>(i))));
  }
  EXPECT_LE(server_.connectionsSeen(), MaxPerHost + 1);  // the lost one is replaced
  EXPECT_EQ(client().running(), 0u);
}

// A relay in front of the server resets one connection attempt. The GET that
// made it fails; the others wait for the host's other connections, unless the
// host has none serving or being made: then they fail with it, in one line.
TEST_F(SharedConnections, AResetAttemptFailsTheOthersOnlyWhenTheHostHasNoOtherConnection) {
  struct Case {
    const char* name;
    int reset;      // the attempt reset, from 1
    int completes;  // of N
    int failedInTheLine;
  };
  constexpr int N = 40;
  const Case cases[] = {
      {"the first: nothing else is serving or being made", 1, 0, N},
      {"the second, beside the first serving", 2, N - 1, 1},
      {"the fourth, beside the first serving and others being made", 4, N - 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.diags.clear();
    testing::ResettingRelay relay(server_.port(), c.reset);
    std::vector<std::string> urls;
    for (int i = 0; i < N; ++i) urls.push_back("https://127.0.0.1:" + std::to_string(relay.port()) + "/file/" + std::to_string(i));
    Batch b(owner, urls);
    settle();
    EXPECT_GE(relay.accepted(), c.reset);
    EXPECT_EQ(b.completes(), c.completes);
    for (int i = 0; i < N; ++i) {
      const auto& r = b.got[static_cast<std::size_t>(i)];
      if (r.completes == 1) {
        EXPECT_TRUE(r.body == asBytes(testBody(testing::testFileSize(i), static_cast<unsigned>(i)))) << i;
      }
    }
    ASSERT_EQ(t.diags.size(), 1u) << t.diags.back();
    const bool many = t.diags[0].find(" more to ") != std::string::npos;
    EXPECT_EQ(many, c.failedInTheLine > 1) << t.diags[0];
    if (many) {
      EXPECT_NE(t.diags[0].find(" and " + std::to_string(c.failedInTheLine - 1) + " more"), std::string::npos) << t.diags[0];
    }
    EXPECT_EQ(client().running(), 0u);
  }
}

// The host's only other connections are attempts under way: the first GET was
// answered over connection 1 and has ended, and the relay holds the five
// attempts made for the others, unread. One of them is reset: the four others
// go on waiting on their own attempts, which then serve.
TEST_F(SharedConnections, AResetAttemptBesideOnlyAttemptsUnderWayFailsAlone) {
  using Relay = testing::ResettingRelay;
  Relay relay(server_.port(), 0, Relay::Later::Held);
  std::vector<std::string> urls;
  for (std::size_t i = 0; i < MaxPerHost; ++i)
    urls.push_back("https://127.0.0.1:" + std::to_string(relay.port()) + "/held/" + std::to_string(100 + i));
  Batch b(owner, urls);
  // The first is at the server over connection 1, the others' attempts held.
  ASSERT_TRUE(runUntil([&] { return server_.heldNow() == 1 && relay.held() == static_cast<int>(MaxPerHost) - 1; }));
  server_.releaseHeld();
  ASSERT_TRUE(runUntil([&] { return b.completes() == 1; }));
  for (int i = 0; i < 10; ++i) {
    client().wait(5);
    t->tick();
  }
  relay.resetHeld(3);
  ASSERT_TRUE(runUntil([&] { return !t.diags.empty(); }));
  for (int i = 0; i < 10; ++i) {
    client().wait(5);
    t->tick();
  }
  ASSERT_EQ(t.diags.size(), 1u) << t.diags.back();
  EXPECT_EQ(t.diags[0].find(" more to "), std::string::npos) << "one GET failed: " << t.diags[0];
  EXPECT_EQ(client().running(), MaxPerHost - 2);

  relay.releaseHeld();
  settle();
  EXPECT_EQ(b.completes(), static_cast<int>(MaxPerHost) - 1);
  for (std::size_t i = 0; i < urls.size(); ++i) {
    if (b.got[i].completes == 1) {
      EXPECT_TRUE(b.got[i].body == asBytes(testBody(100 + i))) << urls[i];
    }
  }
  EXPECT_EQ(t.diags.size(), 1u) << t.diags.back();
}

// One turn brings a GET's answer, whose connection is not kept, and the resets
// of the five attempts the relay holds for others; the GETs queued behind them
// have no connection. The host answered on that turn, so each attempt fails
// alone and the queued GETs are served, whether the answered GET's id is below
// the attempts' (the first GET) or above them (one queued, served after the
// first). Should the answer come a turn late, the host is alive all the same.
TEST_F(SharedConnections, AnAnswerOnTheTurnOfFailedAttemptsKeepsTheHostAliveInEitherIdOrder) {
  using Relay = testing::ResettingRelay;
  constexpr int N = 10;
  constexpr int Attempts = static_cast<int>(MaxPerHost) - 1;
  for (bool answeredAboveTheAttempts : {false, true}) {
    SCOPED_TRACE(answeredAboveTheAttempts ? "the answered GET's id above the attempts'" : "below the attempts'");
    t.diags.clear();
    testing::LoopbackHttpServer server(&identity_);
    Relay relay(server.port(), 0, Relay::Later::Held);
    const std::string base = "https://127.0.0.1:" + std::to_string(relay.port());
    std::vector<std::string> urls;
    for (int i = 0; i < N; ++i) {
      // Connection 1 is kept for a queued GET only when that one is to be answered.
      const bool kept = i == 0 && answeredAboveTheAttempts;
      urls.push_back(base + (kept ? "/held/" : "/held-close/") + std::to_string(100 + i));
    }
    Batch b(owner, urls);
    ASSERT_TRUE(runUntil([&] { return server.heldNow() == 1 && relay.held() == Attempts; }));
    if (answeredAboveTheAttempts) {
      server.releaseOne();
      ASSERT_TRUE(runUntil([&] { return b.completes() == 1 && server.heldNow() == 1; }));
    }
    for (int i = 0; i < 10; ++i) {
      client().wait(5);
      t->tick();
    }
    ASSERT_EQ(relay.held(), Attempts);
    // The answer reaches the client's socket, then the resets, and only then the turn.
    const std::size_t before = relay.bytesToClients();
    server.releaseOne();
    std::size_t seen = before;
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::size_t now = relay.bytesToClients();
      if (now >= before + 100 && now == seen) break;
      seen = now;
    }
    for (int n = 2; n <= Attempts + 1; ++n) relay.resetHeld(n);
    relay.releaseHeld();
    server.releaseHeld();
    t->tick();
    settle();

    for (int i = 1; i <= Attempts; ++i) EXPECT_EQ(b.got[static_cast<std::size_t>(i)].completes, 0) << urls[static_cast<std::size_t>(i)];
    EXPECT_EQ(b.completes(), N - Attempts);
    for (std::size_t i = 0; i < urls.size(); ++i) {
      if (b.got[i].completes == 1) {
        EXPECT_TRUE(b.got[i].body == asBytes(testBody(100 + i))) << urls[i];
      }
    }
    EXPECT_EQ(t.diags.size(), static_cast<std::size_t>(Attempts));
    for (const auto& line : t.diags) EXPECT_EQ(line.find(" more to "), std::string::npos) << line;
    EXPECT_EQ(client().running(), 0u);
  }
}

// nginx with HTTP/2: a whole list asked for at once goes over one connection.
TEST(SharedConnectionsHttp2, WholeListAtOnceGoesOverOneConnection) {
  if (!serve_test::NginxServer::available()) {
    GTEST_SKIP() << serve_test::NginxProgram << " is not installed (Debian package nginx-light)";
  }
  testing::TempDir dir;
  auto certs = serve::makeTestCertificates();
  serve_test::writeText(dir.path() / "tls" / "ca.pem", certs.ca.certificatePem);
  serve_test::writeText(dir.path() / "tls" / "server.pem", certs.server.certificatePem);
  serve_test::writeText(dir.path() / "tls" / "server.key", certs.server.privateKeyPem);
  constexpr int N = 78;
  std::vector<serve_test::TreeFile> files;
  for (int i = 0; i < N; ++i)
    files.push_back({"/Lumora/Scienc_02/f" + std::to_string(i), serve_test::sampleBytes(300 + 997 * static_cast<std::size_t>(i), static_cast<unsigned>(i))});
  serve_test::writeTree(dir.path() / "content", files);
  serve_test::NginxServer nginx(dir.path() / "nginx", dir.path() / "content", dir.path() / "tls" / "server.pem",
                                dir.path() / "tls" / "server.key", /*http2=*/true);

  testing::TestRuntime t;
  t->setSetting(settings::CaFile, (dir.path() / "tls" / "ca.pem").string());
  Scope owner;
  std::vector<std::string> urls;
  for (const auto& f : files) urls.push_back(nginx.baseUrl() + f.urlPath);
  Batch b(owner, urls);
  ASSERT_TRUE(t->settle(60000));
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].urlPath);
    ASSERT_EQ(b.got[i].completes, 1);
    EXPECT_TRUE(b.got[i].body == asBytes(files[i].bytes));
  }
  EXPECT_EQ(t->extension<HttpClient>().connectionsOpened(), 1u);
  EXPECT_TRUE(t.diags.empty()) << t.diags.front();
}

}  // namespace
}  // namespace lumora
