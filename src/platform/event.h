#pragma once
// Events and listeners. A listener is known by its key (owner and name), so the
// same handler attached twice to the same event of the same object is kept once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumora {

class DisplayObject;

namespace events {
inline constexpr const char* Touch = "touch";
inline constexpr const char* EnterFrame = "enterFrame";
inline constexpr const char* AddedToStage = "addedToStage";
inline constexpr const char* RemovedFromStage = "removedFromStage";
inline constexpr const char* Complete = "complete";
inline constexpr const char* Progress = "progress";
inline constexpr const char* Status = "status";
inline constexpr const char* PermissionStatus = "permissionStatus";
inline constexpr const char* Activate = "activate";
inline constexpr const char* Deactivate = "deactivate";
inline constexpr const char* KeyDown = "keyDown";
}  // namespace events

struct ListenerKey {
  const void* owner = nullptr;
  std::string name;
  bool operator==(const ListenerKey&) const = default;
};

class Event {
 public:
  explicit Event(std::string type, bool bubbles = false, bool cancelable = false)
      : type_(std::move(type)), bubbles_(bubbles), cancelable_(cancelable) {}
  virtual ~Event() = default;

  const std::string& type() const { return type_; }
  bool bubbles() const { return bubbles_; }
  bool cancelable() const { return cancelable_; }

  DisplayObject* target = nullptr;
  DisplayObject* currentTarget = nullptr;

  void stopPropagation() { propagationStopped_ = true; }
  void stopImmediatePropagation() { propagationStopped_ = immediateStopped_ = true; }
  void preventDefault() { if (cancelable_) defaultPrevented_ = true; }
  bool propagationStopped() const { return propagationStopped_; }
  bool immediateStopped() const { return immediateStopped_; }
  bool defaultPrevented() const { return defaultPrevented_; }

 private:
  std::string type_;
  bool bubbles_;
  bool cancelable_;
  bool propagationStopped_ = false;
  bool immediateStopped_ = false;
  bool defaultPrevented_ = false;
};

struct TouchEvent : Event {
  TouchEvent(double x, double y) : Event(events::Touch, true), stageX(x), stageY(y) {}
  double stageX;
  double stageY;
};

struct KeyEvent : Event {
  explicit KeyEvent(std::string k) : Event(events::KeyDown, false, true), key(std::move(k)) {}
  std::string key;  // "back" for the device's back key
};

struct ProgressEvent : Event {
  ProgressEvent(std::uint64_t loaded, std::uint64_t total)
      : Event(events::Progress), bytesLoaded(loaded), bytesTotal(total) {}
  std::uint64_t bytesLoaded;
  std::uint64_t bytesTotal;  // 0 when the response announced no length
};

struct StatusEvent : Event {
  StatusEvent(std::string t, std::string c) : Event(std::move(t)), code(std::move(c)) {}
  std::string code;
};

using Handler = std::function<void(Event&)>;

class EventDispatcher {
 public:
  EventDispatcher() = default;
  EventDispatcher(const EventDispatcher&) = delete;
  EventDispatcher& operator=(const EventDispatcher&) = delete;
  virtual ~EventDispatcher();

  // Attaching a key that is already attached to this event changes nothing.
  void addEventListener(const std::string& type, ListenerKey key, Handler handler);
  void removeEventListener(const std::string& type, const ListenerKey& key);
  bool hasEventListener(const std::string& type) const;
  void removeAllListeners();

  // Runs this object's own listeners of the event, in the order attached,
  // reading them when called: no bubbling.
  void invokeListeners(Event& event);

  // Lets holders of a weak reference see when this dispatcher is gone.
  std::weak_ptr<int> lifeToken() const { return life_; }

 private:
  struct Entry {
    std::string type;
    ListenerKey key;
    Handler handler;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> listeners_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace lumora
