/*
 * Frame scripts climb the parent chain and restart the clip found there.
 */
#include "common/replay_clips.h"

namespace lumora {

bool replayAncestor(DisplayObject& from, int levels) {
  DisplayObject* o = &from;
  for (int l = 0; l < levels && o; ++l) o = o->parent();
  // A climb past the top leaves o null, and the cast keeps it null, so the result is false.
  auto* clip = dynamic_cast<Clip*>(o);
  if (!clip) return false;
  clip->gotoAndPlay(1);
  return true;
}

ReplayGreatGrandparent::ReplayGreatGrandparent() : Clip(ReplayFrame) {
  timeline().script(ReplayFrame, [this] { replayAncestor(*this, 3); });
}

ReplayGrandparent::ReplayGrandparent() : Clip(ReplayFrame) {
  timeline().script(ReplayFrame, [this] {
    stop();
    replayAncestor(*this, 2);
  });
}

}  // namespace lumora
