/*
 * Builds the button's parts once and restyles them whenever its state changes. The clip's frame
 * number is the state: setState() moves to a frame, and that frame's script stops the clip and
 * calls show(), which reads the matching row of Looks. A new state therefore needs an enum value,
 * a frame, a script and a row in Looks, all in the same order.
 */
#include "question/answer_option.h"

#include "common/page_geometry.h"
#include "common/theme.h"

namespace lumora {
namespace {

struct StateLook {
  const char* mark;
  const char* word;
  double border;
  Colour colour;
  bool filledBadge;
  double tint;  // how strongly the row is washed with its colour, over the label too
};

// Indexed by state - 1. Besides the colour, each state has its own mark and
// word, and the neutral one its thin rim and hollow badge.
constexpr StateLook Looks[] = {
    {"", "", 2, theme::Neutral, false, 0},
    {"\u25CF", "chosen", 6, theme::Chosen, true, 0.10},
    {"\u2713", "correct", 6, theme::Right, true, 0.12},
    {"\u2717", "wrong", 6, theme::Wrong, true, 0.10},
};

// Applied on all four sides, hence taken twice from the row height; badge and letter share this
// inset and size, so the letter is centred in the badge.
constexpr double BadgeInset = 12;
constexpr double BadgeSize = page::RowH - 2 * BadgeInset;

}  // namespace

AnswerOption::AnswerOption(std::string badge) : Clip(4) {
  tint_ = makeRect(page::RowW, page::RowH, theme::Neutral, 14);
  tint_->name = "tint";
  tint_->visible = false;
  border_ = makeRect(page::RowW, page::RowH, theme::Panel, 14);
  border_->name = "border";
  border_->filled = false;  // the label text of the content module shows through
  badge_ = makeRect(BadgeSize, BadgeSize, theme::Panel, 12);
  badge_->name = "badge";
  badge_->x = badge_->y = BadgeInset;
  badge_->strokeWidth = 3;
  letter_ = makeText(std::move(badge), BadgeSize, BadgeSize, theme::ButtonSize, theme::Ink, TextField::Align::Centre);
  letter_->name = "letter";
  letter_->x = letter_->y = BadgeInset;
  letter_->bold = true;
  letter_->middle = true;
  mark_ = makeText("", MarkAreaW, 50, 40, theme::Ink, TextField::Align::Centre);
  mark_->name = "mark";
  mark_->x = page::RowW - MarkAreaW;
  mark_->y = 4;
  mark_->bold = true;
  word_ = makeText("", MarkAreaW, 26, theme::SmallSize, theme::Ink, TextField::Align::Centre);
  word_->name = "word";
  word_->bold = true;
  word_->x = page::RowW - MarkAreaW;
  // The box is 26 high, so it ends 4 above the row's lower edge, matching the gap of 4 above the
  // mark.
  word_->y = page::RowH - 30;
  addChild(tint_);
  addChild(border_);
  addChild(badge_);
  addChild(letter_);
  addChild(mark_);
  addChild(word_);

  for (int frame = 1; frame <= 4; ++frame) {
    auto s = static_cast<OptionState>(frame);
    timeline().script(frame, [this, s] {
      stop();
      show(s);
    });
  }
}

// Sets every property that differs between states, so nothing of the previous look remains
// whichever state came before. For MarkedCorrect (3) it reads Looks[2]: a tick, "correct", a
// border of 6, a filled badge and a tint of 0.12. The index is not checked, so s must be one of
// the four enum values.
void AnswerOption::show(OptionState s) {
  const StateLook& look = Looks[static_cast<int>(s) - 1];
  tint_->visible = look.tint > 0;
  tint_->fill = look.colour;
  tint_->alpha = look.tint;
  border_->stroke = look.colour;
  border_->strokeWidth = look.border;
  badge_->stroke = look.colour;
  badge_->fill = look.filledBadge ? look.colour : theme::Panel;
  letter_->colour = look.filledBadge ? theme::InkOnDark : theme::Ink;
  mark_->text = look.mark;
  mark_->colour = look.colour;
  word_->text = look.word;
  word_->colour = look.colour;
}

}  // namespace lumora
