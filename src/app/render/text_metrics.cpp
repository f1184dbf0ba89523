/*
 * Works out the box a text fills without drawing it: the font's widths decide the line breaks, the
 * widest line gives the width, and three lines with a line skip of 20 give a height of 60.
 */
#include "app/render/text_metrics.h"

#include <algorithm>

#include "app/render/text_layout.h"

namespace lumora {

std::optional<TextBlockExtent> measureTextBlock(FontBook& fonts, const std::string& text, int pixelSize, bool bold,
                                                int wrapWidth) {
  TTF_Font* font = fonts.font(pixelSize, bold);
  if (!font) return std::nullopt;
  auto measure = [font](std::string_view piece) {
    int w = 0, h = 0;
    // SDL_ttf needs a terminated string, which a string_view does not promise.
    std::string s(piece);
    return TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0 ? static_cast<double>(w) : 0.0;
  };
  auto lines = layoutLines(text, wrapWidth > 0, wrapWidth, measure);
  TextBlockExtent e;
  e.lines = static_cast<int>(lines.size());
  e.height = e.lines * std::max(1, TTF_FontLineSkip(font));
  for (const auto& line : lines)
    if (!line.empty()) e.width = std::max(e.width, static_cast<int>(measure(line)));
  return e;
}

}  // namespace lumora
