#pragma once
// A short clip that plays once in vv and sends vv back to idle on its last
// frame: the presenter beside a panel where the subject's or term's name
// slides in, a line about it fades in and a bar runs down the time left.
#include <string>

#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora {

struct OneShotContent {
  int frames;           // 225, 125, 90, 108 or 115
  std::string heading;  // the subject's or term's name
  std::string caption;
  Colour colour;
};

class OneShotClip : public Clip {
 public:
  explicit OneShotClip(OneShotContent content);
  const OneShotContent& content() const { return content_; }

 private:
  void pose(int frame);
  // The clip's one behaviour, on its last frame: its parent (vv) to idle.
  void finish();

  OneShotContent content_;
  Container* presenter_ = nullptr;
  DisplayObject* heading_ = nullptr;
  DisplayObject* caption_ = nullptr;
  DisplayObject* timeBar_ = nullptr;
};

}  // namespace lumora
