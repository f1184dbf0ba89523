/*
 * Ties work to a lifetime through a numbered map of closures that cancel() drains in order of
 * registration. A Registration holds that map weakly, so releasing one after the scope is gone
 * does nothing. Child scopes and listeners both go through registerCancel, so the same drain ends
 * them.
 */
#include "platform/scope.h"

#include <algorithm>
#include <utility>

namespace lumora {

Scope::Registration::Registration(Registration&& other) noexcept
    : cleanups_(std::move(other.cleanups_)), id_(std::exchange(other.id_, 0)) {}

Scope::Registration& Scope::Registration::operator=(Registration&& other) noexcept {
  if (this != &other) {
    release();
    cleanups_ = std::move(other.cleanups_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void Scope::Registration::release() {
  if (auto c = cleanups_.lock()) c->fns.erase(id_);
  cleanups_.reset();
  id_ = 0;
}

void Scope::cancel() {
  if (!token_) return;
  // Dropped before the drain, so work that a closure registers is ended at once instead of queued,
  // and a nested cancel() returns early.
  token_.reset();
  parentLink_.release();
  // One at a time: a closure may release others still waiting (the work they
  // would end went with it).
  auto cleanups = cleanups_;
  while (!cleanups->fns.empty()) {
    auto first = cleanups->fns.begin();
    auto fn = std::move(first->second);
    cleanups->fns.erase(first);
    fn();
  }
  listening_.clear();
}

Scope::Registration Scope::registerCancel(std::function<void()> fn) {
  if (!token_) {
    fn();
    return {};
  }
  std::uint64_t id = cleanups_->next++;
  cleanups_->fns.emplace(id, std::move(fn));
  return Registration(cleanups_, id);
}

std::unique_ptr<Scope> Scope::child() {
  auto c = std::make_unique<Scope>();
  // Under a cancelled parent the closure runs right here, so the child is returned already
  // cancelled.
  c->parentLink_ = registerCancel([raw = c.get()] { raw->cancel(); });
  return c;
}

void Scope::listen(EventDispatcher& target, const std::string& type, ListenerKey key, Handler handler) {
  if (!token_) return;
  target.addEventListener(type, key, std::move(handler));
  // Pruned before the search, since a new target may stand at a freed one's address and would
  // otherwise pass as known.
  std::erase_if(listening_, [](const Listening& l) { return l.life.expired(); });
  bool known = std::any_of(listening_.begin(), listening_.end(), [&](const Listening& l) {
    return l.target == &target && l.type == type && l.key == key;
  });
  if (known) return;
  std::weak_ptr<int> life = target.lifeToken();
  EventDispatcher* raw = &target;
  auto removal = registerCancel([life, raw, type, key] {
    if (!life.expired()) raw->removeEventListener(type, key);
  });
  listening_.push_back(Listening{life, raw, type, key, std::move(removal)});
}

}  // namespace lumora
