// Transfers to one host sharing its connections: a few kept alive over
// HTTP/1.1 with the rest queued, one connection over HTTP/2 (nginx), and the
// queue keeping cancelling and failures to the transfers they belong to.
#include <gtest/gtest.h>

#include "loader_batch.h"

#include <algorithm>
#include <memory>
#include <string>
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
      {"the fourth, beside others being made", 4, N - 1, 1},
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
