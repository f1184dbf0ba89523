#pragma once
// A scope owns what a loaded module starts: timers, listeners on objects
// outside the module, probes, requests, sounds. Cancelling it ends all of them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace lumora {

class Scope {
 public:
  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { cancel(); }

  // Ends everything the scope owns; further use of the scope does nothing.
  void cancel();
  bool alive() const { return static_cast<bool>(token_); }
  // Work tied to the scope holds this and checks it has not expired.
  std::weak_ptr<const int> token() const { return token_; }

  // Runs fn when the scope is cancelled (at once if it already was).
  void onCancel(std::function<void()> fn);

  // A listener on an object that outlives the module (the stage, say),
  // removed when the scope is cancelled.
  void listen(EventDispatcher& target, const std::string& type, ListenerKey key, Handler handler);

  // Work on a later tick of the frame loop, dropped if the scope ends first.
  void post(std::function<void()> fn);
  // A repeating timer every ms milliseconds of the loop's clock; ends with the scope.
  int setInterval(int ms, std::function<void()> fn);
  void clearInterval(int id);

 private:
  std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
  std::vector<std::function<void()>> cleanups_;
};

}  // namespace lumora
