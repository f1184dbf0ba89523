#pragma once
// ResultClip: a decoration of the results screen with one frame more than the
// pool has questions. Every frame stops it and stops all sound, so the clip
// silences the app the moment it is shown and rests where it is put.
#include "platform/clip.h"

namespace lumora {

class ResultClip : public Clip {
 public:
  explicit ResultClip(int poolSize);
};

}  // namespace lumora
