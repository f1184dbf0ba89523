/*
 * Builds the exam's small display pieces, whose clips show their state through the frame they
 * stand on. The position clip and the step flash change one fixed set of children from their frame
 * scripts, while the two marks place a different badge on each frame. Callers choose the frame;
 * the scripts stop the clip there, except that the flash runs on to its last frame.
 */
#include "exam/exam_controls.h"

#include "common/theme.h"
#include "exam/exam_layout.h"

namespace lumora {
namespace {

// A rounded badge with a symbol and a word, so that the two states of a mark
// differ in shape and words as well as in colour.
std::shared_ptr<DisplayObject> makeBadge(const std::string& text, double w, double h, Colour fill) {
  auto c = std::make_shared<Container>();
  c->addChild(makeRect(w, h, fill, h / 2));
  // Badges under 50 high take the SmallSize type: the row marks at 44 do, the grade badges at 60
  // do not.
  auto t = makeText(text, w, h, h < 50 ? theme::SmallSize - 4 : theme::BodySize - 4, theme::InkOnDark,
                    TextField::Align::Centre);
  t->bold = true;
  t->middle = true;
  c->addChild(t);
  return c;
}

}  // namespace

PositionClip::PositionClip(int slots) : Clip(slots) {
  auto panel = makeRect(exam_layout::PositionW, exam_layout::PositionH, theme::Panel, 16);
  panel->stroke = theme::Neutral;
  panel->strokeWidth = 2;
  addChild(panel);
  // A small caption over the number says what the number counts.
  constexpr double CaptionH = 26;
  auto caption = makeText("Question", exam_layout::PositionW, CaptionH, theme::SmallSize - 4, theme::Neutral,
                          TextField::Align::Centre);
  caption->name = "caption";
  caption->y = 4;
  caption->middle = true;
  addChild(caption);
  // The number fills the space under the caption: 76 - 26 = 50 high, starting at 22 and so ending
  // 4 above the panel's lower edge.
  auto label = makeText("", exam_layout::PositionW, exam_layout::PositionH - CaptionH, theme::BodySize, theme::Ink,
                        TextField::Align::Centre);
  label->name = "label";
  label->y = CaptionH - 4;
  label->bold = true;
  label->middle = true;
  addChild(label);
  for (int k = 1; k <= slots; ++k) {
    std::string shown = std::to_string(k) + " / " + std::to_string(slots);
    // The script runs long after this loop, so it holds its own copy of the text and looks the
    // label up by name.
    timeline().script(k, [this, shown] {
      stop();
      if (auto l = std::dynamic_pointer_cast<TextField>(childByName("label"))) l->text = shown;
    });
  }
}

std::string PositionClip::text() const {
  auto l = std::dynamic_pointer_cast<TextField>(childByName("label"));
  return l ? l->text : std::string();
}

StepFlash::StepFlash(Colour colour) : Clip(12) {
  addChild(makeRect(page::Width, exam_layout::FlashH, colour, exam_layout::FlashH / 2));
  for (int f = 1; f <= totalFrames(); ++f) {
    // Alpha falls evenly from 1 on frame 1 to 0 on frame 12; frame 4 gives 1 - 3/11, about 0.73.
    double a = 1.0 - static_cast<double>(f - 1) / (totalFrames() - 1);
    bool last = f == totalFrames();
    timeline().script(f, [this, a, last] {
      alpha = a;
      if (last) stop();
    });
  }
}

GradeMark::GradeMark() : Clip(2) {
  timeline().place("pass", 1, 1, [] { return makeBadge("\u2605 Well done!", 300, 60, theme::Right); });
  timeline().place("practise", 2, 2, [] { return makeBadge("\u21BB Keep practising", 300, 60, theme::Warning); });
  // Without a stop on both frames the clip would play on to the other badge.
  timeline().script(1, [this] { stop(); });
  timeline().script(2, [this] { stop(); });
}

RowMark::RowMark() : Clip(2) {
  // Frame 2 stands for a wrong answer and for none alike, so its word fits both.
  namespace L = exam_layout;
  timeline().place("right", 1, 1, [] { return makeBadge("\u2713 right", L::RowMarkW, L::RowMarkH, theme::Right); });
  timeline().place("wrong", 2, 2, [] { return makeBadge("\u2717 not right", L::RowMarkW, L::RowMarkH, theme::Wrong); });
  timeline().script(1, [this] { stop(); });
  timeline().script(2, [this] { stop(); });
}

// The row's text and mark are separate objects standing over this button; they take no touches, so
// a touch on them reaches it.
std::shared_ptr<Clip> makeRowButton(int row) {
  auto b = std::make_shared<Clip>();
  auto panel = makeRect(exam_layout::RowW, exam_layout::RowH, theme::Panel, 14);
  panel->stroke = theme::Neutral;
  panel->strokeWidth = 2;
  b->addChild(panel);
  auto number = makeText(std::to_string(row) + ".", exam_layout::RowNumberW, exam_layout::RowH, theme::SmallSize,
                         theme::Neutral, TextField::Align::Right);
  number->middle = true;
  b->addChild(number);
  b->handCursor = true;
  return b;
}

}  // namespace lumora
