/*
 * Splits text into paragraphs at newlines and, when wrapping, fills lines greedily word by word,
 * measuring each candidate line through the caller's function. A word too wide for a line of its
 * own goes to breakWord, whose last piece becomes the start of the next line so that following
 * words can join it.
 */
#include "text/text_layout.h"

namespace lumora {
namespace {

// Keeps empty parts: "a\n\nb" gives "a", "" and "b", and an empty text gives one empty part, so
// layoutLines returns at least one line.
std::vector<std::string> splitOn(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    auto end = s.find(sep, start);
    if (end == std::string::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, end - start));
    start = end + 1;
  }
}

// Length in bytes of the UTF-8 sequence starting at s[i] (1 for a stray byte).
std::size_t charLength(const std::string& s, std::size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length: 0xC3 starts two bytes, 0xE2 three. A sequence
  // cut short or badly continued counts as one byte, so callers still move forward.
  std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  for (std::size_t k = 1; k < n; ++k)
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
  return n;
}

// Breaks a word that does not fit into pieces that do, each at least one character.
void breakWord(const std::string& word, double width, const MeasureText& measure, std::vector<std::string>& out,
               std::string& rest) {
  std::size_t start = 0;
  while (start < word.size()) {
    // The first character is taken unmeasured, or a width below one character would loop forever.
    // With a width of 4 and one unit per character, "abcdefghij" puts out "abcd" and "efgh" and
    // leaves "ij" in rest.
    std::size_t end = start + charLength(word, start);
    while (end < word.size()) {
      std::size_t next = end + charLength(word, end);
      if (measure(std::string_view(word).substr(start, next - start)) > width) break;
      end = next;
    }
    if (end >= word.size()) {
      rest = word.substr(start);
      return;
    }
    out.push_back(word.substr(start, end - start));
    start = end;
  }
}

void wrapParagraph(const std::string& para, double width, const MeasureText& measure, std::vector<std::string>& out) {
  std::string line;
  for (const auto& word : splitOn(para, ' ')) {
    if (word.empty()) continue;  // runs of spaces count as one
    std::string candidate = line;
    if (!candidate.empty()) candidate += ' ';
    candidate += word;
    if (measure(candidate) <= width) {
      line = std::move(candidate);
      continue;
    }
    if (!line.empty()) out.push_back(std::move(line));
    // A moved-from string has unspecified content, so it is cleared before reuse.
    line.clear();
    if (measure(word) <= width) line = word;
    else breakWord(word, width, measure, out, line);
  }
  out.push_back(std::move(line));  // an empty paragraph still takes its line
}

}  // namespace

std::vector<std::string> layoutLines(const std::string& text, bool wrap, double width, const MeasureText& measure) {
  std::vector<std::string> lines;
  for (auto& para : splitOn(text, '\n')) {
    // Text with CRLF line ends leaves a carriage return on each part, which must not be measured
    // or drawn.
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (wrap) wrapParagraph(para, width, measure, lines);
    else lines.push_back(std::move(para));
  }
  return lines;
}

}  // namespace lumora
