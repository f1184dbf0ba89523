#pragma once
// Breaking a text into lines: at explicit newlines always, and with wrapping
// also between words so that every line fits the width; a word wider than the
// width alone is broken between characters.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora {

// The drawn width of a piece of text.
using MeasureText = std::function<double(std::string_view)>;

std::vector<std::string> layoutLines(const std::string& text, bool wrap, double width, const MeasureText& measure);

}  // namespace lumora
