/*
 * Two passes over the turn's links: the first gathers hosts with a failed attempt and hosts kept
 * alive, the second lists the GETs of hosts found only among the failed.
 */
#include "platform/net/host_fates.h"

#include <set>

namespace lumora {
namespace {

bool keepsAlive(Link link) { return link == Link::Serving || link == Link::Connecting || link == Link::Answered; }

bool withoutConnection(Link link) { return link == Link::Queued || link == Link::Connecting || link == Link::AttemptFailed; }

}  // namespace

Link ConnectionWatch::link(bool endedNow, bool answered) const {
  if (endedNow) return answered ? Link::Answered : connected ? Link::Lost : Link::AttemptFailed;
  if (connected) return Link::Serving;
  return connectingEarlier ? Link::Connecting : Link::Queued;
}

std::map<std::string, std::vector<int>> deadHosts(const std::vector<GetLink>& links) {
  std::set<std::string> failed, alive;
  for (const auto& l : links) {
    if (l.link == Link::AttemptFailed) failed.insert(l.host);
    if (keepsAlive(l.link)) alive.insert(l.host);
  }
  std::map<std::string, std::vector<int>> dead;
  // With GET 1 AttemptFailed and GET 2 Queued on one host, both are listed; a GET 3 Serving there
  // would leave the host out.
  for (const auto& l : links)
    if (failed.count(l.host) != 0 && alive.count(l.host) == 0 && withoutConnection(l.link)) dead[l.host].push_back(l.id);
  return dead;
}

}  // namespace lumora
