/*
 * Lays out the opening's backdrop, stripes, texts and presenter, then drives them all from the
 * frame number. The constructor creates each part and keeps a raw pointer to those that move; pose
 * recomputes them on every frame. Two frames do more after their pose: SoundFrame plays the sound
 * and LastShownFrame moves the shell on. The start and end frames in pose overlap on purpose of
 * the running order, so a changed range has to be checked against its neighbours.
 */
#include "shell/opening_clip.h"

#include <cmath>

#include "common/theme.h"
#include "platform/runtime.h"
#include "shell/frame_animation.h"
#include "shell/presenter_figure.h"

namespace lumora {

using shell::easeOut;
using shell::progressBetween;

namespace {
constexpr Colour Night = 0x16233F;
constexpr Colour Gold = 0xF2C14E;
constexpr double TitleX = 420, TitleW = 760, TitleY = 170;
constexpr double SubtitleW = 880;
constexpr double SubtitleSize = 26;
constexpr double PresenterX = 130, PresenterY = 200;
constexpr double StripeW = 300, StripeY = 662;

// The texts made here share one box 760 px wide starting at 420, so they are centred on x 800.
std::shared_ptr<TextField> line(const char* name, const std::string& text, double y, double h, double size, Colour c,
                                bool bold) {
  auto t = makeText(text, TitleW, h, size, c, TextField::Align::Centre);
  t->name = name;
  t->x = TitleX;
  t->y = y;
  t->bold = bold;
  t->middle = true;
  return t;
}
}  // namespace

OpeningClip::OpeningClip() : Clip(Frames) {
  auto back = makeRect(1280, 720, Night);
  back->name = "openingBackdrop";
  addChild(back);

  const Colour stripeColours[3] = {theme::Maths, theme::Science, theme::Social};
  for (int i = 0; i < 3; ++i) {
    auto s = makeRect(StripeW, 24, stripeColours[i], 12);
    s->name = "stripe" + std::to_string(i + 1);
    // Gives left edges of 200, 540 and 880, with a gap of 40 px between stripes.
    s->x = 200 + i * (StripeW + 40);
    s->y = StripeY;
    stripes_[i] = s.get();
    addChild(s);
  }

  auto title = line("openingTitle", "Lumora", TitleY, 150, 128, theme::InkOnDark, true);
  title_ = title.get();
  addChild(title);
  auto underline = makeRect(420, 12, Gold, 6);
  underline->name = "underline";
  underline->x = TitleX + (TitleW - 420) / 2;
  underline->y = TitleY + 150;
  underline_ = underline.get();
  addChild(underline);
  auto subtitle = line("subtitle", "Exam practice for Mathematics, Science and Social Studies", TitleY + 180, 50,
                       SubtitleSize, theme::InkOnDark, false);
  subtitle->width = SubtitleW;
  // Comes to 360, so a box 880 px wide is still centred on x 800.
  subtitle->x = TitleX + (TitleW - SubtitleW) / 2;  // wider than the title, on the same middle
  subtitle_ = subtitle.get();
  addChild(subtitle);
  auto tagline = line("tagline", "Let's get ready!", TitleY + 250, 60, theme::TitleSize, Gold, true);
  tagline_ = tagline.get();
  addChild(tagline);

  auto presenter = shell::makePresenter(Gold);
  presenter->x = PresenterX;
  presenter->y = PresenterY;
  presenter_ = presenter.get();
  addChild(presenter);

  auto poser = [this](int f) { pose(f); };
  shell::poseEveryFrame(*this, poser);
  shell::setFrameAction(*this, SoundFrame, poser, [] { Runtime::current().sound().play("opening"); });
  // Five frames before the clip's end, so the shell is moved on before the playhead could pass
  // frame 200.
  shell::setFrameAction(*this, LastShownFrame, poser, [this] { moveShellOn(); });
}

void OpeningClip::pose(int frame) {
  // The title drops from above the stage and lands with a small bounce.
  double drop = easeOut(progressBetween(frame, 8, 34));
  double bounce = 14 * std::sin(progressBetween(frame, 34, 46) * 3.14159);
  // Starts at -160, where the box 150 px high is wholly above the stage, and reaches 170 on frame
  // 34. The bounce then lifts it by 14 px at frame 40 and is over by frame 46.
  title_->y = -160 + (TitleY + 160) * drop - bounce;
  title_->alpha = progressBetween(frame, 8, 22);
  underline_->scaleX = easeOut(progressBetween(frame, 40, 64));
  // At half scale the line is 210 px wide and x is 695; at full scale x is 590.
  underline_->x = TitleX + (TitleW - 420 * underline_->scaleX) / 2;  // grows from its middle
  subtitle_->alpha = progressBetween(frame, 60, 84);
  tagline_->alpha = progressBetween(frame, 118, 136);
  tagline_->y = TitleY + 250 + 20 * (1 - easeOut(progressBetween(frame, 118, 136)));

  // The presenter walks on from the left, then waves and talks.
  double walk = easeOut(progressBetween(frame, 1, 36));
  // Starts at -260, which hides a figure about 230 px wide, and stops at PresenterX on frame 36,
  // when the steps end and the waving begins.
  presenter_->x = -260 + (PresenterX + 260) * walk;
  presenter_->y = PresenterY - (frame < 36 ? 8 * std::abs(std::sin(frame * 0.6)) : 0);
  shell::posePresenter(*presenter_, frame, {frame > 40 && frame < 185, frame >= 36 && frame < 120});

  for (int i = 0; i < 3; ++i) {
    // Each stripe starts 18 frames after the one before: frames 90, 108 and 126, each growing for
    // 30 frames.
    double grow = easeOut(progressBetween(frame, 90 + 18 * i, 120 + 18 * i));
    stripes_[i]->scaleX = grow;
    stripes_[i]->alpha = grow > 0 ? 1 : 0;
  }
}

void OpeningClip::moveShellOn() {
  auto* vv = dynamic_cast<Clip*>(parent());
  auto* shell = vv ? dynamic_cast<Clip*>(vv->parent()) : nullptr;
  // Without a clip as parent and another as grandparent, nothing moves.
  if (shell) shell->nextFrame();
}

}  // namespace lumora
