#pragma once
#include "platform/display_object.h"

namespace lumora {

// The root of everything shown; its logical size is 1280x720.
class Stage : public Container {
 public:
  const char* kind() const override { return "stage"; }
  std::optional<Rect> ownBounds() const override { return Rect{0, 0, width, height}; }
  double width = 1280;
  double height = 720;
};

}  // namespace lumora
