#pragma once
// Replay clips: small clips that, on reaching one frame, play an ancestor
// clip again from its frame 1. The ancestor is counted through parents; where
// no clip with frames stands at that level, nothing is replayed. Both the
// exam and the downloader carry them, so they live below both.
//
// Where they stand in an exam module:
// - ReplayGrandparent on the last frame of the downloader's progress clip
//   (downloader > prog > replay): once a pass has counted every file, the
//   downloader runs its check again and the exam begins by itself when the
//   whole list is on the device.
// - ReplayGreatGrandparent inside StarTwinkle, the twinkle on the results
//   star (twinkle > glint > spark > replay): three levels up is the twinkle
//   itself, so each pass only starts the twinkle's own animation over.
#include "platform/clip.h"

namespace lumora {

// Plays the clip `levels` parents up from `from` again from frame 1; false when none is there.
bool replayAncestor(DisplayObject& from, int levels);

// On frame 25 the clip three levels up plays from frame 1. It does not stop,
// so it asks again on every pass while it is shown.
class ReplayGreatGrandparent : public Clip {
 public:
  static constexpr int ReplayFrame = 25;
  ReplayGreatGrandparent();
};

// On frame 61 it stops, then the clip two levels up plays from frame 1.
class ReplayGrandparent : public Clip {
 public:
  static constexpr int ReplayFrame = 61;
  ReplayGrandparent();
};

}  // namespace lumora
