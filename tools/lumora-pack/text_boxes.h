#pragma once
// The boxes the bank's texts are laid out in on the page, and the type sizes
// each may take, largest first: shared by the fit check and the module writer
// so that the check measures the boxes the modules use.
#include <vector>

#include "common/page_geometry.h"

namespace lumora::pack {

struct TextBox {
  double width, height;
  bool bold;
  std::vector<double> sizes;
};

inline constexpr double FeedbackPadX = 16, FeedbackPadY = 8;
// The panel stops short of the page's lower edge, so the two rims do not meet.
inline constexpr double FeedbackPanelH = page::FeedbackH - 10;
// A tab on the panel's top edge names what the panel holds.
inline constexpr double TabX = 24, TabW = 190, TabH = 34, TabSize = 20;
// The explanation starts below the tab's lower half.
inline constexpr double FeedbackTextTop = TabH / 2 + FeedbackPadY;

inline const TextBox& questionBox() {
  static const TextBox box{page::QuestionW, page::QuestionH, true, {34, 32, 30, 28, 26, 24, 22, 20}};
  return box;
}

// Each option's label leaves the row's badge and mark area free.
inline const TextBox& optionBox() {
  static const TextBox box{page::LabelW, page::RowH, false, {30, 28, 26, 24, 22, 20}};
  return box;
}

inline const TextBox& feedbackBox() {
  static const TextBox box{page::FeedbackW - 2 * FeedbackPadX, FeedbackPanelH - FeedbackTextTop - FeedbackPadY, false,
                           {26, 24, 22, 20, 18, 16}};
  return box;
}

}  // namespace lumora::pack
