/*
 * Drives the app on one thread: tick() moves the clock, then runs due timers, clips, enterFrame
 * listeners, pollers, posted work and the render hook, in that order. Timer callbacks, listeners,
 * pollers and posted work run through barrier(), so an exception ends its own step and the loop
 * goes on. Timers and posted work hold a weak token of their scope, checked just before they run,
 * so ending the scope drops them. settle() drains I/O and posted work without moving the tick
 * count or the clock.
 */
#include "platform/runtime.h"

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "platform/clip.h"

namespace lumora {
namespace {
Runtime* g_current = nullptr;

// Takes the point in the parent's coordinates and undoes this object's offset and scale: with x 10
// and scaleX 2, px 30 becomes lx 10. A zero scale is turned away first because it would be a
// divisor. Later children win over earlier ones, and children over the container's own bounds.
DisplayObject* hitIn(DisplayObject& o, double px, double py) {
  if (!o.visible || !o.touchEnabled || o.scaleX == 0 || o.scaleY == 0) return nullptr;
  double lx = (px - o.x) / o.scaleX, ly = (py - o.y) / o.scaleY;
  if (auto* c = dynamic_cast<Container*>(&o)) {
    const auto& kids = c->children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
      if (auto* h = hitIn(**it, lx, ly)) return h;
  }
  auto b = o.ownBounds();
  return b && b->contains(lx, ly) ? &o : nullptr;
}

// Building the message or the diagnostic sink can itself throw; since this runs inside barrier()'s
// handlers, that must not escape into the loop.
void reportEscape(Runtime& rt, const char* step, const char* what) noexcept {
  try {
    rt.diag(std::string(step) + " threw: " + what);
  } catch (...) {  // nothing left to tell it with; the loop goes on regardless
  }
}
}  // namespace

template <class F>
bool Runtime::barrier(const char* step, F&& f) {
  try {
    std::forward<F>(f)();
    return true;
  } catch (const std::exception& e) {
    reportEscape(*this, step, e.what());
  } catch (...) {
    reportEscape(*this, step, "an exception of unknown type");
  }
  return false;
}

// The members read config_, not the parameter, which has been moved from by then; config_ is
// declared first and so is initialised first.
Runtime::Runtime(RuntimeConfig config)
    : config_(std::move(config)),
      stage_(std::make_shared<Stage>()),
      files_(config_.dataDir, config_.userDirectory),
      stores_(config_.dataDir / "app", [this](const std::string& l) { diag(l); }),
      random_(config_.seed),
      previous_(g_current) {
  // updateClock() divides by the frame rate, so zero must not get through.
  if (config_.fps < 1) config_.fps = 24;
  started_ = readClock();
  stage_->name = "stage";
  g_current = this;
}

Runtime::~Runtime() {
  // Take the tree down while the runtime is still current: destructors of
  // modules end their scopes through it.
  stage_->removeAllChildren();
  appScope_.cancel();
  work_.clear();
  timers_.clear();
  // Dropping the map destroys no service yet, since extensionOrder_ still shares each one; the
  // loop below then decides the order. g_current is restored last, so destructors can still call
  // current().
  extensions_.clear();
  while (!extensionOrder_.empty()) extensionOrder_.pop_back();  // newest first
  g_current = previous_;
}

Runtime& Runtime::current() {
  if (!g_current) throw std::logic_error("no runtime");
  return *g_current;
}

bool Runtime::exists() { return g_current != nullptr; }

// A setting present but empty is returned as empty; the fallback is for missing names.
std::string Runtime::setting(const std::string& name, const std::string& fallback) const {
  auto it = config_.settings.find(name);
  return it == config_.settings.end() ? fallback : it->second;
}

void Runtime::trace(const std::string& line) {
  if (trace_) trace_(line);
}

void Runtime::diag(const std::string& line) {
  if (diag_) diag_(line);
  else std::cerr << "lumora: " << line << "\n";
}

std::chrono::steady_clock::time_point Runtime::readClock() const {
  return config_.readClock ? config_.readClock() : std::chrono::steady_clock::now();
}

void Runtime::updateClock() {
  if (config_.realClock) {
    nowUs_ = std::chrono::duration_cast<std::chrono::microseconds>(readClock() - started_).count();
  } else {
    // Computed from the total tick count, so rounding never adds up: at 24 fps tick 1 is 41666 us
    // and tick 24 exactly 1000000 us.
    nowUs_ = static_cast<std::int64_t>(ticks_ * 1000000ull / static_cast<unsigned>(config_.fps));
  }
}

void Runtime::tick() {
  ++ticks_;
  updateClock();
  runTimers();
  barrier("a frame script", [this] { advanceClips(); });
  barrier("an enterFrame listener", [this] { dispatchEnterFrame(); });
  deliverWork();
  if (render_) barrier("the render hook", render_);
}

// Callbacks may add or clear timers, which would invalidate iterators, so the ids are copied and
// each is looked up again. A timer added here is first considered on the next tick.
void Runtime::runTimers() {
  std::vector<int> ids;
  for (const auto& t : timers_) ids.push_back(t.id);
  for (int id : ids) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == id; });
    if (it == timers_.end()) continue;
    if (it->owner.expired()) {
      timers_.erase(it);
      continue;
    }
    if (it->dueUs > nowUs_) continue;
    // Once a tick, as the device's timers: periods missed in a stall are not made up.
    it->dueUs += it->periodUs;
    // A timer on time keeps its phase; a late one restarts from now. With a 100 ms period due at
    // 100 and now at 350, the step gives 200, still past, so the next is 450.
    if (it->dueUs <= nowUs_) it->dueUs = nowUs_ + it->periodUs;
    auto fn = it->fn;  // the timer may be cleared by its own callback
    barrier("an interval timer", fn);
  }
}

// The tick's lists are taken before anything runs and hold weak references: a
// script or listener may destroy or move any object, and one that went or left
// the stage is skipped.
void Runtime::advanceClips() {
  std::vector<std::weak_ptr<Clip>> clips;
  forEachInTree(*stage_, [&](DisplayObject& o) {
    if (auto* c = dynamic_cast<Clip*>(&o)) clips.push_back(std::static_pointer_cast<Clip>(c->shared_from_this()));
  });
  for (auto& weak : clips)
    if (auto c = weak.lock(); c && c->onStage()) c->advance();
}

void Runtime::dispatchEnterFrame() {
  std::vector<std::weak_ptr<DisplayObject>> targets;
  forEachInTree(*stage_, [&](DisplayObject& o) {
    if (o.hasEventListener(events::EnterFrame)) targets.push_back(o.weak_from_this());
  });
  for (auto& weak : targets) {
    auto t = weak.lock();
    if (!t || !t->onStage()) continue;
    Event e(events::EnterFrame);
    e.target = e.currentTarget = t.get();
    t->invokeListeners(e);
  }
}

void Runtime::deliverWork() {
  for (auto* p : pollers_) barrier("an I/O poller", [p] { p->poll(); });
  // Work posted during this tick, by the pollers above too, carries the current tick number and
  // waits for the next one. Stamps never decrease along the queue, so checking the front is
  // enough, and work that posts more work cannot keep this loop going.
  while (!work_.empty() && work_.front().postedAt < ticks_) {
    Task t = std::move(work_.front());
    work_.pop_front();
    runWork(t);
  }
}

void Runtime::runWork(Task& t) {
  if (!t.owner.expired()) barrier("posted work", t.fn);
}

bool Runtime::hasPendingWork() const {
  if (!work_.empty()) return true;
  return std::any_of(pollers_.begin(), pollers_.end(), [](IoPoller* p) { return p->busy(); });
}

// Ticks stand still here, so the postedAt test of deliverWork() would hold new work back forever;
// each pass instead runs as many items as were queued when it began.
bool Runtime::settle(int maxRealMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxRealMs);
  while (hasPendingWork()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    bool io = false;
    for (auto* p : pollers_)
      if (p->busy()) {
        io = true;
        // Sleeps for I/O only when no work is queued; otherwise the wait is zero and the queue
        // moves on.
        p->wait(work_.empty() ? 20 : 0);
      }
    for (auto* p : pollers_) barrier("an I/O poller", [p] { p->poll(); });
    std::size_t n = work_.size();  // one pass over what is queued now; new work waits its turn
    for (std::size_t i = 0; i < n && !work_.empty(); ++i) {
      Task t = std::move(work_.front());
      work_.pop_front();
      runWork(t);
    }
    if (!io && work_.empty()) break;
  }
  return true;
}

void Runtime::post(const Scope& owner, std::function<void()> fn) {
  if (!owner.alive()) return;
  work_.push_back(Task{owner.token(), ticks_, std::move(fn)});
}

// Returns 0 for an ended scope; real ids start at 1. A period below 1 ms is raised to 1 ms, and
// the first firing comes one period from now, not at once.
int Runtime::setInterval(const Scope& owner, int ms, std::function<void()> fn) {
  if (!owner.alive()) return 0;
  std::int64_t period = std::max<std::int64_t>(1, ms) * 1000;
  int id = nextTimerId_++;
  timers_.push_back(Timer{id, owner.token(), period, nowUs_ + period, std::move(fn)});
  return id;
}

void Runtime::clearInterval(int id) {
  std::erase_if(timers_, [&](const Timer& t) { return t.id == id; });
}

void Runtime::removePoller(IoPoller* p) { std::erase(pollers_, p); }

// The stage itself is the answer when no child is hit.
DisplayObject* Runtime::hitTest(double x, double y) const {
  const auto& kids = stage_->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it)
    if (auto* h = hitIn(**it, x, y)) return h;
  return stage_.get();
}

DisplayObject* Runtime::touch(double x, double y) {
  DisplayObject* target = hitTest(x, y);
  // The strong references keep the target and its ancestors alive while listeners run, even if one
  // removes them from the tree.
  std::vector<std::shared_ptr<DisplayObject>> path;  // fixed when the touch starts
  for (DisplayObject* o = target; o; o = o->parent()) path.push_back(o->shared_from_this());
  TouchEvent e(x, y);
  e.target = target;
  barrier("a touch listener", [&] {
    for (auto& node : path) {
      e.currentTarget = node.get();
      node->invokeListeners(e);
      if (e.propagationStopped()) break;
    }
  });
  return target;
}

bool Runtime::keyBack() {
  KeyEvent e("back");
  e.target = e.currentTarget = stage_.get();
  bool handled = barrier("a back-key listener", [&] { stage_->invokeListeners(e); });
  // The key's default action, as on the device, leaves the app; not after a
  // listener failed, which may have meant to keep it.
  if (!handled) return true;
  if (!e.defaultPrevented()) lifecycle_.exit();
  return e.defaultPrevented();
}

void Runtime::activate() {
  Event e(events::Activate);
  e.target = e.currentTarget = stage_.get();
  barrier("an activate listener", [&] { stage_->invokeListeners(e); });
}

void Runtime::deactivate() {
  Event e(events::Deactivate);
  e.target = e.currentTarget = stage_.get();
  barrier("a deactivate listener", [&] { stage_->invokeListeners(e); });
}

void Scope::post(std::function<void()> fn) { Runtime::current().post(*this, std::move(fn)); }

int Scope::setInterval(int ms, std::function<void()> fn) {
  return Runtime::current().setInterval(*this, ms, std::move(fn));
}

void Scope::clearInterval(int id) { Runtime::current().clearInterval(id); }

// The answer is posted, so it never arrives inside this call, and the life token guards the raw
// this if the handle is destroyed before then.
void FileHandle::requestPermission() {
  auto& rt = Runtime::current();
  rt.lifecycle().countPermissionRequest();
  std::weak_ptr<int> life = lifeToken();
  rt.appScope().post([this, life] {
    if (life.expired()) return;
    StatusEvent e(events::PermissionStatus, "granted");
    invokeListeners(e);
  });
}

}  // namespace lumora
