#include "platform/scope.h"

namespace lumora {

void Scope::cancel() {
  if (!token_) return;
  token_.reset();
  auto cleanups = std::move(cleanups_);
  cleanups_.clear();
  for (auto& c : cleanups) c();
}

void Scope::onCancel(std::function<void()> fn) {
  if (!token_) {
    fn();
    return;
  }
  cleanups_.push_back(std::move(fn));
}

void Scope::listen(EventDispatcher& target, const std::string& type, ListenerKey key, Handler handler) {
  if (!token_) return;
  target.addEventListener(type, key, std::move(handler));
  std::weak_ptr<int> life = target.lifeToken();
  EventDispatcher* raw = &target;
  onCancel([life, raw, type, key] {
    if (!life.expired()) raw->removeEventListener(type, key);
  });
}

}  // namespace lumora
