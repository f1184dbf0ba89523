#include "lumora-pack/text_fit.h"

#include <cmath>

#include "lumora-pack/bank_parser.h"

namespace lumora::pack {

int estimatedLines(std::string_view text, double size, double width, bool bold) {
  double advance = size * (bold ? BoldAdvancePerSize : AdvancePerSize);
  int lines = 0;
  while (true) {
    auto cut = text.find('\n');
    std::string_view paragraph = text.substr(0, cut);
    ++lines;
    double used = 0;
    while (!paragraph.empty()) {
      auto space = paragraph.find(' ');
      std::string_view word = paragraph.substr(0, space);
      paragraph.remove_prefix(space == std::string_view::npos ? paragraph.size() : space + 1);
      double w = static_cast<double>(characterCount(word)) * advance;
      double gap = used > 0 ? advance : 0;
      if (used > 0 && used + gap + w > width) {
        ++lines;
        used = 0;
        gap = 0;
      }
      if (w > width) {  // a word longer than the line breaks across lines
        lines += static_cast<int>(std::ceil(w / width)) - 1;
        used = std::fmod(w, width);
      } else {
        used += gap + w;
      }
    }
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return lines;
}

double fitTextSize(std::string_view text, double width, double height, bool bold, const std::vector<double>& sizes) {
  for (double s : sizes)
    if (estimatedLines(text, s, width, bold) * s * LineHeightPerSize <= height) return s;
  return sizes.empty() ? 12 : sizes.back();
}

}  // namespace lumora::pack
