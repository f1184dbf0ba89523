#pragma once
// Choosing a type size at which a text fits its box on the page. The
// estimate uses average glyph metrics of the app's sans-serif face, so it
// is the same on every machine and the packed bytes stay the same.
#include <string_view>
#include <vector>

namespace lumora::pack {

inline constexpr double AdvancePerSize = 0.55;      // average glyph advance, per unit of size
inline constexpr double BoldAdvancePerSize = 0.6;
inline constexpr double LineHeightPerSize = 1.25;

// Lines the text takes when wrapped at word boundaries to the width.
int estimatedLines(std::string_view text, double size, double width, bool bold);

// The first (largest) of the sizes at which the text fits the box; the last
// size when none does.
double fitTextSize(std::string_view text, double width, double height, bool bold, const std::vector<double>& sizes);

}  // namespace lumora::pack
