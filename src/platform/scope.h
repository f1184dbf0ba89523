#pragma once
// A scope owns what a loaded module starts: timers, listeners on objects
// outside the module, probes, requests, sounds. Cancelling it ends all of them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace lumora {

class Scope {
  struct Cleanups;

 public:
  // A closure waiting for the scope to end. Releasing or destroying the
  // registration drops it unrun: hold it for as long as the work it would end
  // lasts, so that the scope keeps nothing for work that is over.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept;
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() { release(); }
    void release();

   private:
    friend class Scope;
    Registration(std::weak_ptr<Cleanups> cleanups, std::uint64_t id) : cleanups_(std::move(cleanups)), id_(id) {}
    std::weak_ptr<Cleanups> cleanups_;
    std::uint64_t id_ = 0;
  };

  Scope() = default;
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
  ~Scope() { cancel(); }

  // Ends everything the scope owns; further use of the scope does nothing.
  void cancel();
  bool alive() const { return static_cast<bool>(token_); }
  // Work tied to the scope holds this and checks it has not expired.
  std::weak_ptr<const int> token() const { return token_; }

  // Runs fn when the scope is cancelled (at once if it already was), unless
  // the registration is released first.
  [[nodiscard]] Registration registerCancel(std::function<void()> fn);
  // A scope of its own for one piece of work (a request): it ends with this
  // one or earlier, and holds its place here only while it lives.
  std::unique_ptr<Scope> child();
  // Closures waiting for the scope to end.
  std::size_t registrations() const { return cleanups_->fns.size(); }

  // A listener on an object that outlives the module (the stage, say),
  // removed when the scope is cancelled. Listening again with the same key
  // registers nothing more; a target that is gone is forgotten.
  void listen(EventDispatcher& target, const std::string& type, ListenerKey key, Handler handler);

  // Work on a later tick of the frame loop, dropped if the scope ends first.
  void post(std::function<void()> fn);
  // A repeating timer every ms milliseconds of the loop's clock; ends with the scope.
  int setInterval(int ms, std::function<void()> fn);
  void clearInterval(int id);

 private:
  struct Cleanups {
    std::map<std::uint64_t, std::function<void()>> fns;  // in the order registered
    std::uint64_t next = 1;
  };
  struct Listening {
    std::weak_ptr<int> life;
    const EventDispatcher* target;
    std::string type;
    ListenerKey key;
    Registration removal;
  };
  std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
  std::shared_ptr<Cleanups> cleanups_ = std::make_shared<Cleanups>();
  std::vector<Listening> listening_;
  Registration parentLink_;  // a child's place in its parent
};

}  // namespace lumora
