#pragma once
// The opening that plays at start-up on frame 2 of vv: the title "Lumora"
// drops in, the presenter walks on and waves, the three subject colours
// run in. On its frame 195 it moves its grandparent, the shell, on to "Main".
#include "platform/clip.h"

namespace lumora {

class OpeningClip : public Clip {
 public:
  static constexpr int Frames = 200;
  static constexpr int LastShownFrame = 195;
  // The opening's sound starts on the first frame after the clip is shown:
  // vv stops all sound just after placing the clip, on its frame 1.
  static constexpr int SoundFrame = 2;

  OpeningClip();

 private:
  void pose(int frame);
  void moveShellOn();

  Container* presenter_ = nullptr;
  DisplayObject* title_ = nullptr;
  DisplayObject* underline_ = nullptr;
  DisplayObject* subtitle_ = nullptr;
  DisplayObject* tagline_ = nullptr;
  DisplayObject* stripes_[3] = {};
};

}  // namespace lumora
