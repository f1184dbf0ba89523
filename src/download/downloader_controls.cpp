#include "download/downloader_controls.h"

#include <cmath>

#include "common/theme.h"
#include "common/replay_clips.h"

namespace lumora {
namespace {

// Where the start screen's parts stand (stage coordinates; the downloader sits at 0, 0).
constexpr double StartX = 490, StartY = 150, StartW = 300, StartH = 90;
constexpr double LoadingX = 830, LoadingY = 165, LoadingSize = 60;
constexpr double WarningX = 190, WarningY = 256, WarningW = 900, WarningH = 60;
constexpr double ProgressX = 190, ProgressY = 336, ProgressW = 900, ProgressH = 22;
constexpr int GridColumns = 13;
constexpr double GridX = 29, GridY = 380, CellW = 94, CellH = 52;

}  // namespace

LoadingClip::LoadingClip(Colour colour) : Clip(1 + Dots * FramesPerDot) {
  x = LoadingX;
  y = LoadingY;
  const double radius = LoadingSize / 2 - 6;
  for (int d = 0; d < Dots; ++d) {
    auto dot = makeRect(12, 12, colour, 6);
    dot->form = Shape::Form::Ellipse;
    double angle = d * 2 * 3.14159265358979 / Dots;
    dot->x = LoadingSize / 2 - 6 + radius * std::cos(angle);
    dot->y = LoadingSize / 2 - 6 + radius * std::sin(angle);
    dot->alpha = 0.3;
    dot->name = "dot" + std::to_string(d);
    addChild(dot);
  }
  timeline().script(1, [this] { stop(); });
  // Frames 2 onwards light one dot after the other; the last frame goes round again.
  for (int f = 2; f <= totalFrames(); ++f) {
    int lit = (f - 2) / FramesPerDot;
    bool last = f == totalFrames();
    timeline().script(f, [this, lit, last] {
      for (int d = 0; d < Dots; ++d) children()[static_cast<std::size_t>(d)]->alpha = d == lit ? 1.0 : 0.3;
      if (last) gotoAndPlay(2);
    });
  }
}

ProgressClip::ProgressClip(int files, Colour colour) : Clip(files + 1) {
  x = ProgressX;
  y = ProgressY;
  auto track = makeRect(ProgressW, ProgressH, 0xD9D4C7, ProgressH / 2);
  track->name = "track";
  fill_ = makeRect(ProgressW, ProgressH, colour, ProgressH / 2);
  fill_->name = "fill";
  fill_->scaleX = 0;
  addChild(track);
  addChild(fill_);
  // Frame k: k - 1 files counted. Every frame rests; only steps move the clip.
  for (int f = 1; f <= totalFrames(); ++f) {
    double share = files > 0 ? static_cast<double>(f - 1) / files : 1.0;
    timeline().script(f, [this, share] {
      stop();
      fill_->scaleX = share;
    });
  }
  // Once every file is counted, the downloader (two levels up) runs its check
  // again, so the exam begins by itself when the whole list is on the device.
  timeline().place("replay", totalFrames(), totalFrames(), [] { return std::make_shared<ReplayGrandparent>(); });
}

double ProgressClip::filledShare() const { return fill_->scaleX; }

WarningClip::WarningClip() : Clip(12) {
  x = WarningX;
  y = WarningY;
  auto panel = makeRect(WarningW, WarningH, theme::Warning, 14);
  panel->name = "panel";
  auto text = makeText(NoConnectionText, WarningW, WarningH, theme::SmallSize + 4, theme::InkOnDark,
                       TextField::Align::Centre);
  text->name = "message";
  text->bold = true;
  text->middle = true;
  addChild(panel);
  addChild(text);
  timeline().script(1, [this] { stop(); });
  // Frames 2 to 11 blink the panel so that the message is noticed; frame 12 rests fully shown.
  for (int f = 2; f <= 11; ++f) {
    double a = (f % 2 == 0) ? 0.55 : 1.0;
    timeline().script(f, [this, a] { alpha = a; });
  }
  timeline().script(12, [this] {
    stop();
    alpha = 1;
  });
}

std::shared_ptr<Clip> makeStartButton(Colour colour) {
  auto b = theme::makeButton("Start", StartW, StartH, colour);
  b->x = StartX;
  b->y = StartY;
  return b;
}

std::shared_ptr<Shape> makeFilePanel(int files) {
  const int rows = (files + GridColumns - 1) / GridColumns;
  auto p = makeRect(GridColumns * CellW + 8, rows * CellH + 6, theme::Panel, 14);
  p->x = GridX - 6;
  p->y = GridY - 6;
  p->stroke = 0xD9D4C7;
  p->strokeWidth = 2;
  p->touchEnabled = false;
  return p;
}

std::shared_ptr<TextField> makeStatusField(int index, const std::string& fileName) {
  auto f = makeText(fileName, CellW - 4, CellH - 6, theme::SmallSize - 2, theme::Neutral, TextField::Align::Centre);
  f->middle = true;
  const int column = index % GridColumns, row = index / GridColumns;
  f->x = GridX + column * CellW;
  f->y = GridY + row * CellH;
  f->touchEnabled = false;
  return f;
}

}  // namespace lumora
