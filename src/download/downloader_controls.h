#pragma once
// The controls of the start screen that the downloader shows, hides and
// plays: the start button, the loading animation, the progress clip, the
// no-connection warning and the per-file percentage fields.
#include <memory>
#include <string>

#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora {

inline constexpr const char* NoConnectionText = "No connection. Go back and open the term again.";

// Loading animation: rests on frame 1; played from frame 2 it circles until stopped.
class LoadingClip : public Clip {
 public:
  explicit LoadingClip(Colour colour);
  static constexpr int Dots = 8;
  static constexpr int FramesPerDot = 3;
};

// Progress: frame k shows k - 1 of `files` files counted; the last frame shows
// all and holds a ReplayGrandparent, which plays the downloader again from its
// frame 1 once it has run its course.
class ProgressClip : public Clip {
 public:
  explicit ProgressClip(int files, Colour colour);
  double filledShare() const;

 private:
  std::shared_ptr<Shape> fill_;
};

// No-connection warning: rests on frame 1; played from frame 2 it blinks a few
// times and comes to rest on its last frame.
class WarningClip : public Clip {
 public:
  WarningClip();
};

std::shared_ptr<Clip> makeStartButton(Colour colour);
// The panel that the percentage fields stand on, sized for a list of `files`.
std::shared_ptr<Shape> makeFilePanel(int files);
// The percentage field of the file at list position `index` (from 0); it first shows the file's name.
std::shared_ptr<TextField> makeStatusField(int index, const std::string& fileName);

}  // namespace lumora
