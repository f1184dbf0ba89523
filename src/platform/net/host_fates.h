#pragma once
// Which hosts a turn's failed connection attempts leave dead to the GETs
// waiting for them. Decided once per poll turn, from the state of every GET's
// connection after the turn's I/O and before any outcome of the turn is
// delivered, so the order the outcomes are then handled in (transfer ids)
// changes nothing.
//
// A host is dead when a connection attempt to it failed on this turn and no
// other GET to it keeps it alive: one with a connection that is set up, one
// whose connection has been in the making since an earlier turn, or one that
// was answered on this turn, even if it ended. Every GET of a dead host
// without a connection set up (those whose attempts failed, those queued)
// fails with it; each would otherwise wait for an attempt of its own.
#include <map>
#include <string>
#include <vector>

namespace lumora {

enum class Link {
  Queued,         // no connection, and none in the making since an earlier turn
  Connecting,     // a connection is being made for it, begun on an earlier turn
  Serving,        // it has a connection that is set up
  Answered,       // it ended on this turn, after a response came
  Lost,           // it ended on this turn on a connection it had, with no response
  AttemptFailed,  // it ended on this turn before it had a connection
};

// What libcurl has told of one GET's connection, turn by turn.
struct ConnectionWatch {
  // A connection is being made for it: its host's name is being looked up or
  // a socket was opened for it. libcurl starts an attempt for a waiting GET on
  // the very turn another fails, so only one begun on an earlier turn tells
  // that the host had another attempt under way.
  bool connecting = false;
  bool connectingEarlier = false;
  // libcurl handed it a connection that is set up (or a kept one): its
  // failures from then on are its own, not the host's.
  bool connected = false;

  // Its state after this turn's I/O; `answered` only counts for one that ended.
  Link link(bool endedNow, bool answered) const;
  // After the turn's outcomes: what began on this turn began earlier for the next.
  void turnEnded() { connectingEarlier = connecting; }
};

struct GetLink {
  int id = 0;
  std::string host;
  Link link = Link::Queued;
};

// Each dead host with the GETs that fail with it, in the order given.
std::map<std::string, std::vector<int>> deadHosts(const std::vector<GetLink>& links);

}  // namespace lumora
