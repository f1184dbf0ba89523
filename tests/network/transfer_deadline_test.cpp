// Every transfer ends: a host whose connection attempt fails ends every GET
// waiting for it at once, in one line, and a GET that the server holds or
// drips ends at its deadline, counted from when it was asked for.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "loader_batch.h"
#include "platform/net/http_client.h"
#include "platform/net/net_settings.h"
#include "platform/net/url_loader.h"
#include "test_ca.h"
#include "test_servers.h"
#include "test_support.h"

namespace lumora {
namespace {

using testing::Identity;
using Batch = testing::LoaderBatch;
using testing::LoopbackHttpServer;
using testing::TestCa;

// The GETs a diagnostic line speaks for: "GET <url> failed: ..." is one,
// "GET <url> and <n> more to <host> failed: ..." is n + 1; 0 for other lines.
int getsIn(const std::string& line) {
  if (!line.starts_with("GET ")) return 0;
  auto failed = line.find(" failed: ");
  auto more = line.find(" more to ");
  if (more == std::string::npos || more > failed) return 1;
  auto andAt = line.rfind(" and ", more);
  return 1 + std::stoi(line.substr(andAt + 5, more - andAt - 5));
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::vector<std::string> addresses(const std::string& base, const std::string& path, int n) {
  std::vector<std::string> urls;
  for (int i = 0; i < n; ++i) urls.push_back(base + path + std::to_string(i));
  return urls;
}

class TransferEnds : public ::testing::Test {
 protected:
  TransferEnds() : identity_(ca_.issue("IP:127.0.0.1")), server_(&identity_) {
    t->setSetting(settings::CaFile, ca_.writePem(t.dataDir() / "ca.pem").string());
  }
  HttpClient& client() { return t->extension<HttpClient>(); }
  int getsDiagnosed() const {
    int n = 0;
    for (const auto& d : t.diags) n += getsIn(d);
    return n;
  }

  TestCa ca_{"lumora test CA"};
  Identity identity_;
  LoopbackHttpServer server_;
  testing::TestRuntime t;
  Scope owner;
};

// --- a host that cannot be reached

TEST_F(TransferEnds, FailedConnectionEndsEveryGetWaitingForTheHostInOneLine) {
  testing::SilentListener silent;
  TestCa stranger("stranger CA");
  Identity untrusted = stranger.issue("IP:127.0.0.1");
  LoopbackHttpServer untrustedServer(&untrusted);
  struct Case {
    const char* name;
    std::string base;
  };
  const Case cases[] = {
      {"accepts and never speaks TLS", "https://127.0.0.1:" + std::to_string(silent.port())},
      {"connection refused", "https://127.0.0.1:" + std::to_string(testing::closedPort())},
      {"certificate not trusted", untrustedServer.url("")},
  };
  // One attempt at a time would take N times the connect bound.
  constexpr int N = 30;
  constexpr int ConnectMs = 1000;
  t->setSetting(settings::ConnectTimeoutMs, std::to_string(ConnectMs));
  t->setSetting(settings::TransferTimeoutMs, "120000");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.diags.clear();
    Batch b(owner, addresses(c.base, "/file/", N));
    auto start = Clock::now();
    ASSERT_TRUE(t->settle(ConnectMs + 10000));
    EXPECT_LT(secondsSince(start), (ConnectMs + 10000) / 1000.0);
    EXPECT_FALSE(b.anyBusy());
    EXPECT_EQ(b.completes(), 0);
    EXPECT_EQ(client().running(), 0u);
    ASSERT_EQ(t.diags.size(), 1u) << "one line for the host";
    EXPECT_EQ(getsIn(t.diags[0]), N) << t.diags[0];
    EXPECT_NE(t.diags[0].find(c.base + "/file/0 and"), std::string::npos) << t.diags[0];
  }
}

TEST_F(TransferEnds, TheNextTransferToAHostThatFailedTriesAgain) {
  TestCa stranger("stranger CA");
  Identity untrusted = stranger.issue("IP:127.0.0.1");
  LoopbackHttpServer later(&untrusted);
  Batch refused(owner, addresses(later.url(""), "/body/", 10));
  ASSERT_TRUE(t->settle(20000));
  EXPECT_EQ(refused.completes(), 0);
  EXPECT_EQ(getsDiagnosed(), 10);

  // Trusted now: nothing of the failure stands in the way.
  t.diags.clear();
  t->setSetting(settings::CaFile, stranger.writePem(t.dataDir() / "stranger.pem").string());
  Batch accepted(owner, addresses(later.url(""), "/body/", 10));
  ASSERT_TRUE(t->settle(20000));
  EXPECT_EQ(accepted.completes(), 10);
  EXPECT_TRUE(t.diags.empty()) << t.diags.front();
}

TEST_F(TransferEnds, AFailedConnectionLeavesOtherHostsAlone) {
  testing::SilentListener silent;
  t->setSetting(settings::ConnectTimeoutMs, "1000");
  Batch dead(owner, addresses("https://127.0.0.1:" + std::to_string(silent.port()), "/file/", 10));
  Batch alive(owner, addresses(server_.url(""), "/file/", 10));
  ASSERT_TRUE(t->settle(20000));
  EXPECT_EQ(dead.completes(), 0);
  EXPECT_EQ(alive.completes(), 10);
  ASSERT_EQ(t.diags.size(), 1u);
  EXPECT_EQ(getsIn(t.diags[0]), 10) << t.diags[0];
}

// --- servers that answer too slowly

TEST_F(TransferEnds, HeldOrDrippedGetsEndAtTheirDeadlineQueuedOnesToo) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"held without an answer", "/held/100?"},
      {"dripped a byte a second", "/drip/100/"},
  };
  // More than twice the six connections a host gets: the rest wait in the
  // queue, and their deadline counts that wait. A clock started only at the
  // connection would end the last of them three deadlines after the ask.
  constexpr int N = 13;
  constexpr int DeadlineMs = 2000;
  t->setSetting(settings::TransferTimeoutMs, std::to_string(DeadlineMs));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.diags.clear();
    Batch b(owner, addresses(server_.url(""), c.path, N));
    auto start = Clock::now();
    // The server would hold them 20 s, or drip for 100 s.
    ASSERT_TRUE(t->settle(DeadlineMs + 10000));
    const double took = secondsSince(start);
    EXPECT_GE(took, DeadlineMs / 1000.0 - 0.1) << "not before the deadline";
    EXPECT_LT(took, 2 * DeadlineMs / 1000.0) << "the queued GETs' clocks started late";
    EXPECT_FALSE(b.anyBusy());
    EXPECT_EQ(b.completes(), 0);
    EXPECT_EQ(getsDiagnosed(), N);
    for (const auto& d : t.diags) EXPECT_NE(d.find("within 2 s"), std::string::npos) << d;
  }
  server_.releaseHeld();
}

}  // namespace
}  // namespace lumora
