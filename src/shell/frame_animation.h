#pragma once
// Drawing that follows a clip's playhead: the clip's pose is set from the
// frame number on every frame it enters, so a restarted or re-entered clip
// always shows the picture of its frame.
#include <algorithm>
#include <functional>

#include "platform/clip.h"

namespace lumora::shell {

// Installs pose(frame) as the script of every frame of the clip. A frame that
// also has behaviour of its own gets it with setFrameAction, after this.
inline void poseEveryFrame(Clip& clip, const std::function<void(int)>& pose) {
  for (int f = 1; f <= clip.totalFrames(); ++f) clip.timeline().script(f, [pose, f] { pose(f); });
}

// The frame's pose first, then its behaviour.
inline void setFrameAction(Clip& clip, int frame, const std::function<void(int)>& pose, std::function<void()> action) {
  clip.timeline().script(frame, [pose, frame, action = std::move(action)] {
    pose(frame);
    action();
  });
}

// How far frame is between from and to, 0 before and 1 after.
inline double progressBetween(int frame, int from, int to) {
  if (to <= from) return frame >= to ? 1.0 : 0.0;
  return std::clamp(static_cast<double>(frame - from) / static_cast<double>(to - from), 0.0, 1.0);
}

// Fast start, gentle landing.
inline double easeOut(double t) { return 1.0 - (1.0 - t) * (1.0 - t); }

}  // namespace lumora::shell
