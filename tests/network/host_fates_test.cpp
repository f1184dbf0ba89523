// The states of GETs' connections turn by turn, and which hosts a turn's
// failed connection attempts leave dead: no sockets.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/net/host_fates.h"

namespace lumora {
namespace {

// Used only as keys that tell two hosts apart; nothing connects to them.
const std::string A = "https://a:443";
const std::string B = "https://b:443";

using Dead = std::map<std::string, std::vector<int>>;

// One turn's links and the outcome: for each dead host, the ids of the GETs that fail with it. An
// empty map means that no host died.
struct Case {
  const char* name;
  std::vector<GetLink> links;  // in id order, as the client hands them over
  Dead dead;
};

// A host dies when one of its attempts failed and none of its links is Serving, Connecting or
// Answered. Its failed attempts and queued GETs are then listed. A Lost link neither saves the
// host nor joins the list: Lost 1, AttemptFailed 2 and Queued 3 give {2, 3}.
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
    // Compares whole maps, so an extra host, a repeated id or a wrong order fails as well.
    EXPECT_EQ(deadHosts(c.links), c.dead);
  }
}

// A watch as the turns leave it: `connecting` set on the turn before the one
// asked about when `earlier`, on that very turn otherwise.
ConnectionWatch watch(bool connecting, bool earlier, bool connected) {
  ConnectionWatch w;
  w.connecting = connecting;
  // Has to come after connecting is set and before the state is asked for: this is what makes the
  // attempt count as begun on an earlier turn.
  if (earlier) w.turnEnded();
  w.connected = connected;
  return w;
}

// While a GET runs, a connection set up outranks an attempt. Once it has ended, a response gives
// Answered; without one, having had a connection separates Lost from AttemptFailed.
TEST(ConnectionWatch, TellsTheStateOfAGetsConnectionOnATurn) {
  using enum Link;
  struct Row {
    const char* name;
    ConnectionWatch w;
    bool ended;
    bool answered;
    Link link;
  };
  // A kept connection is connected without ever connecting, so Serving must not depend on an
  // attempt having been seen.
  const Row rows[] = {
      {"nothing begun", watch(false, false, false), false, false, Queued},
      {"an attempt begun on this turn: as good as queued", watch(true, false, false), false, false, Queued},
      {"an attempt begun on an earlier turn", watch(true, true, false), false, false, Connecting},
      {"a connection set up", watch(true, true, true), false, false, Serving},
      {"a kept connection taken", watch(false, false, true), false, false, Serving},
      {"ended with a response", watch(true, true, true), true, true, Answered},
      {"ended on its connection, no response", watch(true, true, true), true, false, Lost},
      {"ended before it had a connection", watch(true, true, false), true, false, AttemptFailed},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.w.link(r.ended, r.answered), r.link);
  }
}

}  // namespace
}  // namespace lumora
