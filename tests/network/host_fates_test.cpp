// Which hosts a turn's failed connection attempts leave dead, from the states
// of the GETs' connections alone: no sockets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/net/host_fates.h"

namespace lumora {
namespace {

const std::string A = "https://a:443";
const std::string B = "https://b:443";

using Dead = std::map<std::string, std::vector<int>>;

struct Case {
  const char* name;
  std::vector<GetLink> links;  // in id order, as the client hands them over
  Dead dead;
};

TEST(HostFates, AFailedAttemptKillsItsHostOnlyWhenNothingElseKeepsItAlive) {
  using enum Link;
  const Case cases[] = {
      {"nothing else: the attempt and the queued GETs fail together",
       {{1, A, AttemptFailed}, {2, A, Queued}, {3, A, Queued}},
       {{A, {1, 2, 3}}}},
      {"another GET served on a set-up connection",
       {{1, A, Serving}, {2, A, AttemptFailed}, {3, A, Queued}},
       {}},
      {"only attempts under way beside it, begun on earlier turns",
       {{1, A, Connecting}, {2, A, AttemptFailed}, {3, A, Connecting}, {4, A, Queued}},
       {}},
      {"answered on the same turn, with a lower id",
       {{1, A, Answered}, {2, A, AttemptFailed}, {3, A, Queued}},
       {}},
      {"answered on the same turn, with a higher id",
       {{1, A, AttemptFailed}, {2, A, Queued}, {3, A, Answered}},
       {}},
      {"lost on the same turn without a response: no answer, and it fails alone",
       {{1, A, Lost}, {2, A, AttemptFailed}, {3, A, Queued}},
       {{A, {2, 3}}}},
      {"two attempts failed on one turn: each once, in id order",
       {{1, A, Queued}, {2, A, AttemptFailed}, {3, A, AttemptFailed}},
       {{A, {1, 2, 3}}}},
      {"another host's answer keeps only that host alive",
       {{1, B, Answered}, {2, A, AttemptFailed}, {3, B, Queued}, {4, A, Queued}},
       {{A, {2, 4}}}},
      {"no attempt failed: queued GETs wait on",
       {{1, A, Queued}, {2, A, Lost}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(deadHosts(c.links), c.dead);
  }
}

}  // namespace
}  // namespace lumora
