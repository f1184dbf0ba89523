#pragma once
// Turns window events into the runtime's input: a press and release on the
// same spot (mouse or finger) is a touch at that stage point; Escape,
// Backspace and the Android back key are the back key; window focus is
// activation and deactivation.
#include <SDL.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/render/letterbox.h"
#include "platform/runtime.h"

namespace lumora {

struct StagePoint {
  double x = 0, y = 0;
};

class InputMapper {
 public:
  // slop: how far, in stage units, a release may be from its press and still touch.
  explicit InputMapper(Runtime& rt, double slop = 24) : rt_(rt), slop_(slop) {}

  // view maps window coordinates (those of mouse events) to the stage; the
  // window size turns finger positions, which come as fractions, into them.
  void handle(const SDL_Event& e, const Letterbox& view, int windowW, int windowH);

  // Called after each touch with its stage point and the name path of the
  // object that took it ("stage" for the stage), read before the touch ran:
  // the touch may take that object away.
  void onTouch(std::function<void(const StagePoint&, const std::string& hitPath)> f) { onTouch_ = std::move(f); }

  bool closeRequested() const { return close_; }
  // Where the mouse pointer is on the stage; none when it is off the stage or out of the window.
  const std::optional<StagePoint>& pointer() const { return pointer_; }

 private:
  void press(std::int64_t who, double wx, double wy, const Letterbox& view);
  void release(std::int64_t who, double wx, double wy, const Letterbox& view);
  std::optional<StagePoint> onStage(double wx, double wy, const Letterbox& view) const;

  Runtime& rt_;
  double slop_;
  std::map<std::int64_t, StagePoint> presses_;  // by mouse button or finger
  std::optional<StagePoint> pointer_;
  bool close_ = false;
  std::function<void(const StagePoint&, const std::string&)> onTouch_;
};

// True when the object or one of its ancestors wants the hand cursor.
bool showsHandCursor(const DisplayObject* hit);

// The names from the stage down to the object, joined by "/" (unnamed objects left out).
std::string namePath(const DisplayObject* obj);

}  // namespace lumora
