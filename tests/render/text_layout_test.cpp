/*
 * Checks how layoutLines cuts a text into lines, given a wrap flag, a width and a measuring
 * function. Because the measure is passed in, tenEach can replace a real font, and each expected
 * break follows from counting bytes. A table of cases drives one parameterised test, while two
 * plain tests cover multi-byte characters and longer texts.
 */
#include "text/text_layout.h"

#include <gtest/gtest.h>

#include "case_name.h"

#include <cctype>
#include <cmath>

namespace lumora {
using testing::caseName;
namespace {

// Every byte is 10 units wide; enough to check where lines break.
double tenEach(std::string_view s) { return 10.0 * static_cast<double>(s.size()); }

struct LayoutCase {
  const char* what;
  std::string text;
  bool wrap;
  double width;
  std::vector<std::string> lines;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Layout, BreaksWhereExpected) {
  const auto& c = GetParam();
  auto lines = layoutLines(c.text, c.wrap, c.width, tenEach);
  EXPECT_EQ(lines, c.lines);
  // Without wrapping a line may be wider than the width, so the limit is checked for wrapped cases
  // only.
  if (c.wrap)
    for (const auto& l : lines)  // a single character that cannot fit still takes its line
      if (l.size() > 1) {
        EXPECT_LE(tenEach(l), c.width) << "line '" << l << "'";
      }
}

// At width 90, "one two" measures 70 and adding " three" would make 130, so the line breaks;
// "three four" is 100, so those words part too. A word too long for a line starts on a new one:
// "ab" stays alone at width 40 although two more bytes would fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, Layout,
    ::testing::Values(
        LayoutCase{"fits", "one two", true, 100, {"one two"}},
        LayoutCase{"breaks between words", "one two three four", true, 90, {"one two", "three", "four"}},
        LayoutCase{"exact fit stays on one line", "abc def", true, 70, {"abc def"}},
        LayoutCase{"long word broken between characters", "abcdefghij", true, 40, {"abcd", "efgh", "ij"}},
        LayoutCase{"long word after a short one", "ab abcdefgh", true, 40, {"ab", "abcd", "efgh"}},
        LayoutCase{"newline always breaks", "a\nb", false, 1000, {"a", "b"}},
        LayoutCase{"no wrap keeps long lines", "one two three", false, 20, {"one two three"}},
        LayoutCase{"runs of spaces count as one", "a    b", true, 100, {"a b"}},
        LayoutCase{"empty paragraph keeps its line", "a\n\nb", true, 100, {"a", "", "b"}},
        LayoutCase{"carriage returns dropped", "a\r\nb", true, 100, {"a", "b"}},
        LayoutCase{"width narrower than one character", "abc", true, 5, {"a", "b", "c"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& p) { return caseName(p.param.what); });

// Each character measures 20 and two measure 40, so width 25 holds exactly one per line.
TEST(Layout, NeverSplitsACharacterOfSeveralBytes) {
  // "é" is two bytes: a piece must hold whole characters even when one byte would fit.
  auto lines = layoutLines("ééé", true, 25, tenEach);
  ASSERT_EQ(lines.size(), 3u);
  for (const auto& l : lines) EXPECT_EQ(l, "é");
}

// The short text is 19 bytes, or 190 units, and fits in 300. The long one is 85 bytes, and two
// lines of at most 30 bytes cannot hold it.
TEST(Layout, ALongerTextTakesMoreLines) {
  std::string shortText = "The answer is four.";
  std::string longText = shortText + " Count the apples in each basket and add the two numbers together.";
  EXPECT_EQ(layoutLines(shortText, true, 300, tenEach).size(), 1u);
  EXPECT_GT(layoutLines(longText, true, 300, tenEach).size(), 2u);
}

}  // namespace
}  // namespace lumora
