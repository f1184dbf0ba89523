/*
 * Stores listeners in order and runs those that match an event, even if handlers add or remove
 * listeners or destroy the dispatcher on the way. Entries are shared between the list and the
 * snapshot of a running dispatch, so the removed flag reaches both.
 */
#include "platform/event.h"

#include <algorithm>

namespace lumora {

EventDispatcher::~EventDispatcher() = default;

void EventDispatcher::addEventListener(const std::string& type, ListenerKey key, Handler handler) {
  // The first handler stays; a new one under the same key is dropped.
  for (const auto& e : listeners_)
    if (!e->removed && e->type == type && e->key == key) return;
  listeners_.push_back(std::make_shared<Entry>(Entry{type, std::move(key), std::move(handler)}));
}

void EventDispatcher::removeEventListener(const std::string& type, const ListenerKey& key) {
  for (auto& e : listeners_)
    if (e->type == type && e->key == key) e->removed = true;
  std::erase_if(listeners_, [](const auto& e) { return e->removed; });
}

bool EventDispatcher::hasEventListener(const std::string& type) const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const auto& e) { return !e->removed && e->type == type; });
}

void EventDispatcher::removeAllListeners() {
  for (auto& e : listeners_) e->removed = true;
  listeners_.clear();
}

void EventDispatcher::invokeListeners(Event& event) {
  // Listeners added by a handler wait for the next event.
  std::vector<std::shared_ptr<Entry>> snapshot;
  for (const auto& e : listeners_)
    if (e->type == event.type()) snapshot.push_back(e);
  // Destruction does not set the removed flags, so the loop needs this separate sign.
  auto alive = std::weak_ptr<int>(life_);
  for (const auto& e : snapshot) {
    if (alive.expired()) return;  // a handler destroyed this dispatcher
    if (e->removed) continue;     // removed by an earlier handler of this event
    e->handler(event);
    if (event.immediateStopped()) return;
  }
}

}  // namespace lumora
