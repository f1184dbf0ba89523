#pragma once
// The frame loop and the services of the platform. One thread: each tick runs
// the due interval timers, advances playing clips (running their frame
// scripts), dispatches per-frame events, polls I/O and delivers completed work
// posted on earlier ticks, then renders. An exception from any of these, or
// from a listener of input, is reported through diag() and ends only its own
// step (one timer, one posted item, ...): the app keeps running.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/device_files.h"
#include "platform/io_poller.h"
#include "platform/lifecycle.h"
#include "platform/module_loader.h"
#include "platform/random_source.h"
#include "platform/scope.h"
#include "platform/shared_store.h"
#include "platform/sound.h"
#include "platform/stage.h"

namespace lumora {

struct RuntimeConfig {
  std::filesystem::path dataDir = "lumora-data";
  std::string userDirectory = "/storage/emulated/0";
  int fps = 24;
  std::uint64_t seed = 1;
  bool realClock = false;
  // Where the real clock reads the time (steady_clock unless a test stands in).
  std::function<std::chrono::steady_clock::time_point()> readClock;
  std::map<std::string, std::string> settings;  // ContentServerBase, ProbeAddress, CaFile, ...
};

class Runtime {
 public:
  explicit Runtime(RuntimeConfig config = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime& current();
  static bool exists();

  // --- frame loop
  void tick();
  void runFrames(int n) { for (int i = 0; i < n && !lifecycle_.exitRequested(); ++i) tick(); }
  // Runs the loop without advancing frames until no posted work and no I/O is
  // pending, for at most maxRealMs of real time. Returns true when it settled.
  bool settle(int maxRealMs = 30000);
  bool hasPendingWork() const;
  std::uint64_t tickCount() const { return ticks_; }
  // Milliseconds on the loop's clock (virtual: frames over the frame rate).
  std::int64_t nowMs() const { return nowUs_ / 1000; }
  int fps() const { return config_.fps; }
  void setRenderHook(std::function<void()> hook) { render_ = std::move(hook); }

  // --- work and timers, normally reached through a Scope
  void post(const Scope& owner, std::function<void()> fn);
  // An interval timer fires at most once a tick: after a stall it goes on from
  // now rather than catching up on the periods it missed.
  int setInterval(const Scope& owner, int ms, std::function<void()> fn);
  void clearInterval(int id);
  void addPoller(IoPoller* p) { pollers_.push_back(p); }
  void removePoller(IoPoller* p);

  // --- input from the front end
  // A touch at stage coordinates; returns the object that took it, or null.
  DisplayObject* touch(double x, double y);
  DisplayObject* hitTest(double x, double y) const;
  // The back key; returns true when some listener cancelled its default
  // action (or failed), which otherwise ends the app.
  bool keyBack();
  void activate();
  void deactivate();

  // --- services
  std::shared_ptr<Stage> stage() const { return stage_; }
  Scope& appScope() { return appScope_; }
  ModuleRegistry& modules() { return modules_; }
  DeviceFiles& files() { return files_; }
  StoreRegistry& stores() { return stores_; }
  Sound& sound() { return sound_; }
  Lifecycle& lifecycle() { return lifecycle_; }
  RandomSource& random() { return random_; }
  const RuntimeConfig& config() const { return config_; }
  std::string setting(const std::string& name, const std::string& fallback = "") const;
  void setSetting(const std::string& name, std::string value) { config_.settings[name] = std::move(value); }

  // A service built on first use from this runtime (T(Runtime&)), kept until the
  // runtime ends: the HTTP client, the digest manifest, ...
  template <class T>
  T& extension() {
    auto key = std::type_index(typeid(T));
    auto it = extensions_.find(key);
    if (it == extensions_.end()) {
      auto made = std::make_shared<T>(*this);
      it = extensions_.emplace(key, made).first;
      extensionOrder_.push_back(made);
    }
    return *static_cast<T*>(it->second.get());
  }

  // Debug output: the app's own plain lines.
  void trace(const std::string& line);
  void setTraceSink(std::function<void(const std::string&)> sink) { trace_ = std::move(sink); }
  // Diagnostics for whoever runs the app (stderr by default), never shown to the student.
  void diag(const std::string& line);
  void setDiagSink(std::function<void(const std::string&)> sink) { diag_ = std::move(sink); }

 private:
  struct Task {
    std::weak_ptr<const int> owner;
    std::uint64_t postedAt;
    std::function<void()> fn;
  };
  struct Timer {
    int id;
    std::weak_ptr<const int> owner;
    std::int64_t periodUs;
    std::int64_t dueUs;
    std::function<void()> fn;
  };
  void runTimers();
  void advanceClips();
  void dispatchEnterFrame();
  void deliverWork();
  void runWork(Task& t);
  void updateClock();
  std::chrono::steady_clock::time_point readClock() const;
  // Runs one step; an exception out of it is reported as thrown by `step`.
  // Returns whether the step ran to its end.
  template <class F>
  bool barrier(const char* step, F&& f);

  RuntimeConfig config_;
  std::shared_ptr<Stage> stage_;
  Scope appScope_;
  ModuleRegistry modules_;
  DeviceFiles files_;
  StoreRegistry stores_;
  Sound sound_;
  Lifecycle lifecycle_;
  RandomSource random_;
  std::function<void(const std::string&)> trace_;
  std::function<void(const std::string&)> diag_;
  std::function<void()> render_;
  std::deque<Task> work_;
  std::vector<Timer> timers_;
  std::vector<IoPoller*> pollers_;
  int nextTimerId_ = 1;
  std::uint64_t ticks_ = 0;
  std::int64_t nowUs_ = 0;
  std::chrono::steady_clock::time_point started_;
  Runtime* previous_ = nullptr;
  std::map<std::type_index, std::shared_ptr<void>> extensions_;
  std::vector<std::shared_ptr<void>> extensionOrder_;
};

}  // namespace lumora
