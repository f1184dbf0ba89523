#pragma once
// Where things stand on a question page, shared by the page (its answer
// buttons) and the content builder (the texts drawn in the same rows), so that
// each option's label lies in the row of its button. Coordinates are the page's own;
// the exam shows the page at PageOriginX/Y on the stage.
namespace lumora::page {

inline constexpr double PageOriginX = 40;
inline constexpr double PageOriginY = 110;
inline constexpr double Width = 1200;
inline constexpr double Height = 500;

inline constexpr double QuestionX = 20, QuestionY = 0, QuestionW = 1160, QuestionH = 150;
inline constexpr double RowX = 20, RowW = 1160, RowH = 84;
inline constexpr double RowTop = 160, RowStep = 100;
inline constexpr double LabelInsetX = 110;  // the label starts right of the option's badge
inline constexpr double MarkAreaW = 170;    // the right end of a row holds the option's state mark
inline constexpr double LabelW = RowW - LabelInsetX - MarkAreaW;
inline constexpr double FeedbackX = 20, FeedbackY = 370, FeedbackW = 1160, FeedbackH = 130;

// The row (0-based) that option k (1-based) of question n takes. The rows are
// turned by a fixed step per question so that the correct option, always
// option 1, does not always stand first.
inline int optionRow(int question, int option, int optionCount) {
  int shift = (question * 7 + 3) % optionCount;
  return (option - 1 + shift) % optionCount;
}
inline double rowY(int row) { return RowTop + row * RowStep; }

}  // namespace lumora::page
