#pragma once
// The block of lines a text makes when the renderer draws it: the same faces,
// the same line breaking, the same line spacing. Text tools measure with it
// so that what they lay out is what the page shows.
#include <optional>
#include <string>
#include <vector>

#include "text/font_book.h"

namespace lumora {

struct TextBlockExtent {
  int lines = 0;
  int width = 0;   // pixels: the widest line
  int height = 0;  // pixels: lines times the face's line skip
};

// The lines the text breaks into with that face, wrapped to wrapWidth pixels
// (0: only at newlines), and the distance from one line to the next: what the
// renderer draws and what measureTextBlock measures.
std::vector<std::string> textLines(TTF_Font* font, const std::string& text, int wrapWidth);
int lineSkip(TTF_Font* font);

// The pixel size of the face a text of fontSize shown at scale is made at: the
// largest whole size not above the one shown (at least 1), so that the block
// fits the box it was laid out for and is drawn one to one.
int shownPixelSize(double fontSize, double scale);

// The text at that pixel size, wrapped to wrapWidth pixels (0: only at
// newlines); nullopt when the face cannot be opened.
std::optional<TextBlockExtent> measureTextBlock(FontBook& fonts, const std::string& text, int pixelSize, bool bold,
                                                int wrapWidth);

}  // namespace lumora
