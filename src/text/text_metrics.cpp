/*
 * Connects the line breaker to SDL_ttf by handing it a width function for one open face, then
 * turns the resulting lines into a block size in pixels. Fonts are borrowed from the FontBook and
 * not kept after the call.
 */
#include "text/text_metrics.h"

#include <algorithm>
#include <cmath>

#include "text/text_layout.h"

namespace lumora {

namespace {

double drawnWidth(TTF_Font* font, std::string_view piece) {
  int w = 0, h = 0;
  // TTF_SizeUTF8 needs a terminated string, which a view into a longer line does not give.
  std::string s(piece);
  return TTF_SizeUTF8(font, s.c_str(), &w, &h) == 0 ? static_cast<double>(w) : 0.0;
}

}  // namespace

std::vector<std::string> textLines(TTF_Font* font, const std::string& text, int wrapWidth) {
  return layoutLines(text, wrapWidth > 0, wrapWidth, [font](std::string_view piece) { return drawnWidth(font, piece); });
}

// Rounds down: 15 x 1.3 = 19.5 gives 19, and 0.4 is raised to 1.
int shownPixelSize(double fontSize, double scale) {
  // A hair of rounding error (28 x 1.5 as 41.99999) must not cost a pixel.
  return std::max(1, static_cast<int>(std::floor(fontSize * scale + 1e-6)));
}

int lineSkip(TTF_Font* font) { return std::max(1, TTF_FontLineSkip(font)); }

std::optional<TextBlockExtent> measureTextBlock(FontBook& fonts, const std::string& text, int pixelSize, bool bold,
                                                int wrapWidth) {
  TTF_Font* font = fonts.font(pixelSize, bold);
  if (!font) return std::nullopt;
  auto lines = textLines(font, text, wrapWidth);
  TextBlockExtent e;
  // An empty text still counts as one line, so it has a height of one line skip and a width of 0.
  e.lines = static_cast<int>(lines.size());
  e.height = e.lines * lineSkip(font);
  for (const auto& line : lines)
    if (!line.empty()) e.width = std::max(e.width, static_cast<int>(drawnWidth(font, line)));
  return e;
}

}  // namespace lumora
