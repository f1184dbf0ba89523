// Requests and probes hold a place in their owner's scope only while they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/reachability_monitor.h"
#include "platform/net/url_loader.h"
#include "test_servers.h"
#include "test_support.h"

namespace lumora {
namespace {

using testing::LoopbackHttpServer;

// Plain HTTP on loopback: what a scope keeps does not depend on the transport.
class RequestScope : public ::testing::Test {
 protected:
  LoopbackHttpServer server_{nullptr};
  testing::TestRuntime t;
  Scope owner;
};

struct FlatCase {
  const char* name;
  bool answered;  // the server answers, or the port refuses at once
  int pairs;      // GETs and probes running together
  int rounds;     // each loader and monitor used again
};

class RegistrationsStayFlat : public RequestScope, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(RegistrationsStayFlat, OverEveryRequestAndProbe) {
  const FlatCase& c = GetParam();
  std::string base = c.answered ? server_.url("") : "http://127.0.0.1:" + std::to_string(testing::closedPort());
  std::vector<std::unique_ptr<UrlLoader>> loaders;
  std::vector<std::unique_ptr<ReachabilityMonitor>> monitors;
  int completes = 0, reports = 0;
  for (int i = 0; i < c.pairs; ++i) {
    loaders.push_back(std::make_unique<UrlLoader>(owner));
    loaders.back()->addEventListener(events::Complete, {this, "complete"}, [&](Event&) { ++completes; });
    monitors.push_back(std::make_unique<ReachabilityMonitor>(owner, base + "/status/204"));
    monitors.back()->addEventListener(events::Status, {this, "status"}, [&](Event&) { ++reports; });
  }
  const std::size_t before = owner.registrations();
  for (int round = 0; round < c.rounds; ++round) {
    for (int i = 0; i < c.pairs; ++i) {
      loaders[i]->load(base + "/body/100");
      monitors[i]->start();
    }
    EXPECT_EQ(owner.registrations(), before + 2 * c.pairs) << "one for each while it runs";
    ASSERT_TRUE(t->settle(20000));
    ASSERT_EQ(owner.registrations(), before) << "after round " << round;
  }
  EXPECT_EQ(reports, c.pairs * c.rounds);
  // Every GET ended: completed, or failed with a line (one for a host's GETs
  // that failed together).
  for (const auto& l : loaders) EXPECT_FALSE(l->busy());
  if (c.answered) {
    EXPECT_EQ(completes, c.pairs * c.rounds);
  } else {
    EXPECT_EQ(completes, 0);
    EXPECT_TRUE(std::any_of(t.diags.begin(), t.diags.end(), [](const std::string& d) { return d.starts_with("GET "); }));
  }
}

// Few connections at once for the server: more than its listen backlog stall
// for a second in the kernel.
const FlatCase flatCases[] = {
    {"Answered", true, 2, 25},
    {"Refused", false, 10, 50},
};

INSTANTIATE_TEST_SUITE_P(Requests, RegistrationsStayFlat, ::testing::ValuesIn(flatCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(RequestScope, EndingTheOwnerStillEndsWhatRuns) {
  UrlLoader loader(owner);
  ReachabilityMonitor monitor(owner, server_.url("/slow"));
  int delivered = 0;
  loader.addEventListener(events::Complete, {this, "complete"}, [&](Event&) { ++delivered; });
  monitor.addEventListener(events::Status, {this, "status"}, [&](Event&) { ++delivered; });
  loader.load(server_.url("/slow"));
  monitor.start();
  owner.cancel();
  EXPECT_FALSE(loader.busy());
  ASSERT_TRUE(t->settle(20000)) << "nothing left running";
  EXPECT_EQ(delivered, 0);
  loader.load(server_.url("/body/100"));  // an ended owner starts nothing
  EXPECT_FALSE(loader.busy());
}

}  // namespace
}  // namespace lumora
