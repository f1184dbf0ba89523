/*
 * Sorts SDL events into touches, back keys, activation and a close request. A press is remembered
 * as a stage point under the id of its mouse button or finger, and the release with the same id
 * decides whether it becomes a touch. Several fingers can therefore be down at once without
 * mixing. The mouse pointer's position is tracked apart from the presses.
 */
#include "app/window/input_mapper.h"

#include <cmath>
#include <vector>

namespace lumora {
namespace {

constexpr std::int64_t MouseLeft = -1;  // fingers have their own ids, never negative in SDL

bool isBackKey(SDL_Keycode k) { return k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK; }

}  // namespace

bool showsHandCursor(const DisplayObject* hit) {
  for (const DisplayObject* o = hit; o; o = o->parent())
    if (o->handCursor) return true;
  return false;
}

std::string namePath(const DisplayObject* obj) {
  std::vector<const std::string*> names;  // from the object up
  // The walk stops at the object without a parent, so the stage's own name is left out: stage,
  // "menu", an unnamed object and "ok" give "menu/ok".
  for (const DisplayObject* o = obj; o && o->parent(); o = o->parent())
    if (!o->name.empty()) names.push_back(&o->name);
  std::string path;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += **it;
  }
  return path;
}

std::optional<StagePoint> InputMapper::onStage(double wx, double wy, const Letterbox& view) const {
  if (!view.onStage(wx, wy)) return std::nullopt;
  StagePoint p;
  view.toStage(wx, wy, p.x, p.y);
  return p;
}

void InputMapper::press(std::int64_t who, double wx, double wy, const Letterbox& view) {
  if (auto p = onStage(wx, wy, view)) presses_[who] = *p;
  else presses_.erase(who);  // a press on a bar touches nothing
}

void InputMapper::release(std::int64_t who, double wx, double wy, const Letterbox& view) {
  auto it = presses_.find(who);
  // A release whose press was not on the stage has no entry and does nothing.
  if (it == presses_.end()) return;
  StagePoint start = it->second;
  // Erased before the distance check, so one press gives at most one touch, even when the finger
  // slid away.
  presses_.erase(it);
  double sx = 0, sy = 0;
  view.toStage(wx, wy, sx, sy);
  // With a slop of 24, a slide of 15 by 18 units is about 23.4 and still touches, while 20 by 20
  // is about 28.3 and does not.
  if (std::hypot(sx - start.x, sy - start.y) > slop_) return;
  if (!onTouch_) {
    // The touch lands where the press began, not where it was released.
    rt_.touch(start.x, start.y);
    return;
  }
  const DisplayObject* hit = rt_.hitTest(start.x, start.y);
  std::string path = hit && hit->parent() ? namePath(hit) : "stage";
  rt_.touch(start.x, start.y);
  onTouch_(start, path);
}

void InputMapper::handle(const SDL_Event& e, const Letterbox& view, int windowW, int windowH) {
  switch (e.type) {
    case SDL_QUIT:
      close_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) close_ = true;
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) rt_.activate();
      else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) rt_.deactivate();
      else if (e.window.event == SDL_WINDOWEVENT_LEAVE) pointer_.reset();
      break;
    case SDL_KEYDOWN:
      // Whether or not a listener cancels the key's default, the window does nothing more with it.
      if (!e.key.repeat && isBackKey(e.key.keysym.sym)) rt_.keyBack();
      break;
    // Mouse events that SDL makes up from fingers are left out: the fingers count themselves.
    case SDL_MOUSEMOTION:
      if (e.motion.which != SDL_TOUCH_MOUSEID) pointer_ = onStage(e.motion.x, e.motion.y, view);
      break;
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT) {
        // Updated here as well, since a click may come with no motion event before it.
        pointer_ = onStage(e.button.x, e.button.y, view);
        press(MouseLeft, e.button.x, e.button.y, view);
      }
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
        release(MouseLeft, e.button.x, e.button.y, view);
      break;
    case SDL_FINGERDOWN:
      // Clearing the sign bit keeps a finger's id from ever equalling MouseLeft. Positions are
      // fractions of the window: 0.5 in a window 1280 wide is 640.
      press(static_cast<std::int64_t>(e.tfinger.fingerId & 0x7FFFFFFFFFFFFFFF), e.tfinger.x * windowW,
            e.tfinger.y * windowH, view);
      break;
    case SDL_FINGERUP:
      release(static_cast<std::int64_t>(e.tfinger.fingerId & 0x7FFFFFFFFFFFFFFF), e.tfinger.x * windowW,
              e.tfinger.y * windowH, view);
      break;
    default:
      break;
  }
}

}  // namespace lumora
