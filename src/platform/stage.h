#pragma once
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/display_object.h"

namespace lumora {

// What changed on a stage since it was last drawn, in stage coordinates.
struct Damage {
  bool all = false;
  std::vector<Rect> rects;
  bool empty() const { return !all && rects.empty(); }
};

// The root of everything shown; its logical size is 1280x720. Drawn changes
// anywhere below it collect here until the renderer takes them.
class Stage : public Container {
 public:
  const char* kind() const override { return "stage"; }
  std::optional<Rect> ownBounds() const override { return Rect{0, 0, width, height}; }
  double width = 1280;
  double height = 720;

  void damage(const Rect& r) {
    if (damage_.all) return;
    if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) || !std::isfinite(r.h)) return damageAll();
    if (r.w <= 0 || r.h <= 0) return;
    if (damage_.rects.size() >= MaxRects) return damageAll();  // a screen change: one full frame
    damage_.rects.push_back(r);
  }
  void damageAll() {
    damage_.all = true;
    damage_.rects.clear();
  }
  bool damaged() const { return !damage_.empty(); }
  // Tells stages apart for a renderer, even one made where another was freed.
  std::uint64_t serial() const { return serial_; }
  // Hands over what changed and starts collecting afresh.
  Damage takeDamage() { return std::exchange(damage_, Damage{}); }

 private:
  static constexpr std::size_t MaxRects = 256;
  static std::uint64_t nextSerial() {
    static std::uint64_t last = 0;
    return ++last;
  }
  Damage damage_;
  std::uint64_t serial_ = nextSerial();
};

}  // namespace lumora
