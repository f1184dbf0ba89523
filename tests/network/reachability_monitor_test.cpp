// ReachabilityMonitor against servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/http_client.h"
#include "platform/net/net_settings.h"
#include "platform/net/reachability_monitor.h"
#include "platform/net/url_loader.h"
#include "test_ca.h"
#include "test_servers.h"
#include "test_support.h"

namespace lumora {
namespace {

using testing::Identity;
using testing::LoopbackHttpServer;
using testing::TestCa;

// The codes of the status reports a monitor gave, in order.
struct Reports {
  std::vector<std::string> codes;
  void attach(ReachabilityMonitor& m) {
    m.addEventListener(events::Status, ListenerKey{this, "status"}, [this](Event& e) {
      codes.push_back(static_cast<StatusEvent&>(e).code);
    });
  }
};

using Codes = std::vector<std::string>;

// An HTTPS server signed by a CA the runtime trusts, a plain HTTP server, and
// a probe bound of seconds, which a loaded machine's TLS round trip keeps
// well within. Tests of addresses that never answer shorten it.
class MonitorFixture : public ::testing::Test {
 protected:
  static constexpr int AnsweredBoundMs = 8000;
  static constexpr int ShortBoundMs = 500;

  MonitorFixture() : identity_(ca_.issue("IP:127.0.0.1")), https_(&identity_), http_(nullptr) {
    t->setSetting(settings::CaFile, ca_.writePem(t.dataDir() / "ca.pem").string());
    t->setSetting(settings::ProbeTimeoutMs, std::to_string(AnsweredBoundMs));
  }
  HttpClient& client() { return t->extension<HttpClient>(); }
  void settle() { ASSERT_TRUE(t->settle(AnsweredBoundMs + 5000)); }
  void shortenTheBound() { t->setSetting(settings::ProbeTimeoutMs, std::to_string(ShortBoundMs)); }

  TestCa ca_{"lumora test CA"};
  Identity identity_;
  LoopbackHttpServer https_;
  LoopbackHttpServer http_;
  testing::TestRuntime t;
  Scope owner;
};

// --- what counts as an answer

TEST_F(MonitorFixture, AnyHttpResponseCountsAsAvailable) {
  const std::string addresses[] = {
      https_.url("/status/200"), https_.url("/status/404"), https_.url("/status/500"),
      http_.url("/status/204"),  http_.url("/body/100000"),  https_.url("/slow"),
  };
  for (const auto& address : addresses) {
    SCOPED_TRACE(address);
    ReachabilityMonitor m(owner, address);
    Reports r;
    r.attach(m);
    m.start();
    settle();
    EXPECT_EQ(r.codes, Codes{ServiceAvailable});
    EXPECT_TRUE(m.available());
    for (const auto& d : t.diags) ADD_FAILURE() << d;
    t.diags.clear();
  }
}

TEST_F(MonitorFixture, AddressesThatDoNotAnswerReportUnavailableWithinTheBound) {
  shortenTheBound();
  testing::SilentListener silent;
  int closed = testing::closedPort();
  TestCa stranger("stranger CA");
  Identity untrusted = stranger.issue("IP:127.0.0.1");
  LoopbackHttpServer untrustedServer(&untrusted);
  struct Case {
    const char* name;
    std::string address;
  };
  const Case cases[] = {
      {"accepts but never answers", "http://127.0.0.1:" + std::to_string(silent.port()) + "/probe"},
      {"https that never answers", "https://127.0.0.1:" + std::to_string(silent.port()) + "/probe"},
      {"connection refused", "http://127.0.0.1:" + std::to_string(closed) + "/probe"},
      {"certificate not trusted", untrustedServer.url("/status/200")},
      {"no address", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.diags.clear();
    ReachabilityMonitor m(owner, c.address);
    Reports r;
    r.attach(m);
    m.start();
    // settle() is bounded in real time; a probe that ignored its bound would fail here.
    ASSERT_TRUE(t->settle(ShortBoundMs + 3000));
    EXPECT_EQ(r.codes, Codes{ServiceUnavailable});
    EXPECT_FALSE(m.available());
    EXPECT_EQ(client().running(), 0u);
    EXPECT_EQ(t.diags.size(), 1u);
  }
}

TEST_F(MonitorFixture, AvailableHoldsTheLastResult) {
  testing::SilentListener silent;
  ReachabilityMonitor up(owner, https_.url("/status/200"));
  up.start();
  settle();
  EXPECT_TRUE(up.available());

  // The same monitor object cannot change address; a second one shows a drop.
  shortenTheBound();
  ReachabilityMonitor down(owner, "http://127.0.0.1:" + std::to_string(silent.port()) + "/");
  down.start();
  settle();
  EXPECT_FALSE(down.available());
  EXPECT_TRUE(up.available());
}

// Six GETs hold every connection the host gets; a probe of the same host
// takes a connection of its own and keeps its bound. Where the server cannot
// answer the probe either, the bound is what ends it.
TEST_F(MonitorFixture, ProbeNeverWaitsBehindGetsToItsHost) {
  struct Case {
    const char* name;
    const char* path;
    const char* code;
  };
  const Case cases[] = {
      {"the server answers the probe", "/status/200", ServiceAvailable},
      {"the server holds the probe too", "/held/1", ServiceUnavailable},
  };
  shortenTheBound();
  std::vector<std::unique_ptr<UrlLoader>> held;
  for (int i = 0; i < 6; ++i) {
    held.push_back(std::make_unique<UrlLoader>(owner));
    held.back()->load(https_.url("/held/10"));
  }
  auto runUntil = [&](auto condition, int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!condition() && std::chrono::steady_clock::now() < end) {
      client().wait(5);
      t->tick();
    }
    return condition();
  };
  ASSERT_TRUE(runUntil([&] { return https_.heldNow() == 6; }, 20000));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReachabilityMonitor m(owner, https_.url(c.path));
    Reports r;
    r.attach(m);
    m.start();
    // The held GETs are let go after 20 s: a probe queued behind them reports then.
    EXPECT_TRUE(runUntil([&] { return !r.codes.empty(); }, ShortBoundMs + 3000));
    EXPECT_EQ(r.codes, Codes{c.code});
  }
  for (const auto& l : held) EXPECT_TRUE(l->busy()) << "the GETs still hold their connections";
  https_.releaseHeld();
  settle();
}

// The probe's socket is numbered past what an fd_set holds: the wait still
// watches it, returning once the answer is there (a second after the ask),
// neither when the probe's own bounds run out (30 s) nor again and again
// before the answer comes.
TEST_F(MonitorFixture, ProbeSocketNumberedPastAnFdSetIsWaitedOn) {
  constexpr int HighFd = FD_SETSIZE + 64;
  rlimit files{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_cur < HighFd + 64) {
    files.rlim_cur = std::min<rlim_t>(files.rlim_max, 2 * HighFd);
    if (files.rlim_cur < HighFd + 64 || ::setrlimit(RLIMIT_NOFILE, &files) != 0)
      GTEST_SKIP() << "cannot open " << HighFd << " files";
  }
  testing::TruncatingServer answers(1000);  // any HTTP response counts
  t->setSetting(settings::ProbeTimeoutMs, "30000");
  t->setSetting(settings::ConnectTimeoutMs, "30000");
  // Every lower number taken: the probe's socket gets one at HighFd or above.
  std::vector<int> taken;
  while (taken.empty() || (taken.back() >= 0 && taken.back() < HighFd)) taken.push_back(::open("/dev/null", O_RDONLY));
  if (taken.back() < 0) {
    taken.pop_back();
    for (int fd : taken) ::close(fd);
    GTEST_SKIP() << "ran out of files";
  }

  ReachabilityMonitor m(owner, answers.url());
  Reports r;
  r.attach(m);
  const auto start = std::chrono::steady_clock::now();
  m.start();
  int waits = 0;
  for (; waits < 1000 && r.codes.empty(); ++waits) {
    client().wait(30000);
    t->tick();
  }
  const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  for (int fd : taken) ::close(fd);
  EXPECT_EQ(r.codes, Codes{ServiceAvailable});
  EXPECT_LT(waited, 10.0) << "the wait did not see the probe's socket";
  EXPECT_LT(waits, 50) << "the wait looked again and again instead of watching the socket";
}

// --- one report per start

TEST_F(MonitorFixture, StartThenStopAtOnceStillReportsOnceAndNeverAgain) {
  ReachabilityMonitor m(owner, https_.url("/status/200"));
  Reports r;
  r.attach(m);
  m.start();
  m.stop();
  EXPECT_TRUE(r.codes.empty()) << "reported inside start()";
  EXPECT_FALSE(m.running());
  settle();
  EXPECT_EQ(r.codes, Codes{ServiceAvailable});
  t->runFrames(48);
  settle();
  EXPECT_EQ(r.codes, Codes{ServiceAvailable});
}

TEST_F(MonitorFixture, ReportComesOnALaterTickNotInsideStart) {
  ReachabilityMonitor m(owner, https_.url("/status/200"));
  Reports r;
  r.attach(m);
  m.start();
  EXPECT_TRUE(r.codes.empty());
  for (int i = 0; i < 4000 && r.codes.empty(); ++i) {
    client().wait(5);
    t->tick();
  }
  EXPECT_EQ(r.codes, Codes{ServiceAvailable});
}

TEST_F(MonitorFixture, EveryStartGetsItsOwnReport) {
  ReachabilityMonitor m(owner, https_.url("/status/200"));
  Reports r;
  r.attach(m);

  m.start();
  m.start();  // while the first probe is out
  settle();
  EXPECT_EQ(r.codes, (Codes{ServiceAvailable, ServiceAvailable}));

  m.start();
  m.stop();
  settle();
  EXPECT_EQ(r.codes.size(), 3u);
}

TEST_F(MonitorFixture, StartFromTheReportHandlerGetsOneMoreReport) {
  ReachabilityMonitor m(owner, https_.url("/status/200"));
  int seen = 0;
  m.addEventListener(events::Status, ListenerKey{this, "again"}, [&](Event&) {
    if (++seen == 1) m.start();
    m.stop();
  });
  m.start();
  settle();
  t->runFrames(10);
  settle();
  EXPECT_EQ(seen, 2);
}

TEST_F(MonitorFixture, ListenerMayDestroyTheMonitor) {
  auto m = std::make_unique<ReachabilityMonitor>(owner, https_.url("/status/200"));
  int seen = 0;
  m->addEventListener(events::Status, ListenerKey{this, "drop"}, [&](Event&) {
    ++seen;
    m.reset();
  });
  m->start();
  m->start();  // two reports owed; the first destroys the monitor
  settle();
  EXPECT_EQ(seen, 1);
}

// --- ending the owner

TEST_F(MonitorFixture, EndingTheScopeOrTheMonitorCancelsTheProbe) {
  testing::SilentListener silent;
  std::string address = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
  for (bool endScope : {true, false}) {
    SCOPED_TRACE(endScope ? "scope ended" : "monitor destroyed");
    Scope local;
    auto m = std::make_unique<ReachabilityMonitor>(local, address);
    Reports r;
    r.attach(*m);
    m->start();
    ASSERT_EQ(client().running(), 1u);
    if (endScope)
      local.cancel();
    else
      m.reset();
    EXPECT_EQ(client().running(), 0u);
    settle();
    EXPECT_TRUE(r.codes.empty());
  }
  EXPECT_TRUE(t.diags.empty());
}

}  // namespace
}  // namespace lumora
