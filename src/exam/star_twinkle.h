#pragma once
// A small glint that twinkles beside the results star: one pass of
// ReplayGreatGrandparent long, and started over by the replay clip it holds
// two clips deep. Its frames only change its own look.
#include "common/replay_clips.h"

namespace lumora {

class StarTwinkle : public Clip {
 public:
  static constexpr int Frames = ReplayGreatGrandparent::ReplayFrame;
  StarTwinkle();
  // The drawn glint whose size and opacity the frames set.
  DisplayObject* glint() const;
};

}  // namespace lumora
