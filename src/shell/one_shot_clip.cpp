/*
 * Builds the panel, texts, presenter and time bar once and then moves them from the frame number
 * alone. The constructor keeps raw pointers to the parts that move, pose places them on every
 * frame, and the last frame also runs finish, which sends the parent clip to frame 1. The pointers
 * rely on the parts staying children of this clip.
 */
#include "shell/one_shot_clip.h"

#include <cmath>

#include "common/theme.h"
#include "shell/frame_animation.h"
#include "shell/presenter_figure.h"
#include "shell/shell_layout.h"

namespace lumora {

using shell::easeOut;
using shell::progressBetween;
using shell::VideoPanel;

namespace {
constexpr double Pad = 28;
constexpr double HeadingY = VideoPanel.y + 36;
constexpr double CaptionY = HeadingY + 70;
constexpr double BarH = 10;
constexpr double PresenterScale = 0.66;
// Puts the feet 4 px above the time bar, whose top edge is 2 * BarH above the panel's bottom; the
// sway of up to 4 px in pose just uses up that gap.
constexpr double PresenterY = VideoPanel.y + VideoPanel.h - 420 * PresenterScale - 2 * BarH - 4;
}  // namespace

// The base class reads content.frames before content is moved from; after that the body must use
// content_.
OneShotClip::OneShotClip(OneShotContent content) : Clip(content.frames), content_(std::move(content)) {
  touchEnabled = false;  // it only shows; touches reach the menu below
  auto panel = makeRect(VideoPanel.w, VideoPanel.h, theme::Panel, 28);
  panel->name = "panel";
  panel->x = VideoPanel.x;
  panel->y = VideoPanel.y;
  panel->stroke = content_.colour;
  panel->strokeWidth = 5;
  addChild(panel);

  auto heading = makeText(content_.heading, VideoPanel.w - 2 * Pad, 60, theme::TitleSize, content_.colour,
                          TextField::Align::Left);
  heading->name = "heading";
  heading->bold = true;
  heading->middle = true;
  heading->y = HeadingY;
  heading_ = heading.get();
  addChild(heading);

  auto caption = makeText(content_.caption, VideoPanel.w - 2 * Pad, 90, theme::SmallSize + 2, theme::Ink,
                          TextField::Align::Left, true);
  caption->name = "caption";
  caption->x = VideoPanel.x + Pad;
  caption->y = CaptionY;
  caption_ = caption.get();
  addChild(caption);

  auto presenter = shell::makePresenter(content_.colour);
  presenter->scaleX = presenter->scaleY = PresenterScale;
  presenter->x = VideoPanel.x + (VideoPanel.w - 230 * PresenterScale) / 2;
  presenter->y = PresenterY;
  presenter_ = presenter.get();
  addChild(presenter);

  auto bar = makeRect(VideoPanel.w - 2 * Pad, BarH, content_.colour, BarH / 2);
  bar->name = "timeBar";
  bar->x = VideoPanel.x + Pad;
  bar->y = VideoPanel.y + VideoPanel.h - 2 * BarH;
  timeBar_ = bar.get();
  addChild(bar);

  auto poser = [this](int f) { pose(f); };
  shell::poseEveryFrame(*this, poser);
  shell::setFrameAction(*this, totalFrames(), poser, [this] { finish(); });
}

void OneShotClip::pose(int frame) {
  const int last = totalFrames();
  // The name slides in from the right and fades in over the first 18 frames.
  double in = easeOut(progressBetween(frame, 1, 18));
  // On frame 9 progress is 8/17, eased to about 0.72, which leaves the name about 45 px right of
  // its resting place.
  heading_->x = VideoPanel.x + Pad + (1 - in) * 160;
  heading_->alpha = in;
  // A little bounce of the name once it has landed.
  heading_->y = HeadingY - 6 * std::sin(progressBetween(frame, 18, 30) * 3.14159);
  caption_->alpha = progressBetween(frame, 16, 34);
  // The mouth stops 6 frames before the end; a clip of 90 frames talks on frames 9 to 83 and waves
  // up to frame 29.
  shell::posePresenter(*presenter_, frame, {frame > 8 && frame < last - 6, frame < 30});
  presenter_->y = PresenterY + 4 * std::sin(frame * 0.2);
  // Full width on frame 1 and zero on the last, whatever the clip's length.
  timeBar_->scaleX = 1.0 - progressBetween(frame, 1, last);
}

void OneShotClip::finish() {
  if (auto* vv = dynamic_cast<Clip*>(parent())) vv->gotoAndStop(1);
}

}  // namespace lumora
