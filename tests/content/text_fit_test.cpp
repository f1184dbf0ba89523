// Type sizes chosen by measuring with the renderer's faces: a text the page
// would cut is refused or made smaller, and every real bank text fits.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "text/text_metrics.h"
#include "common/subject_term.h"
#include "lumora-pack/bank_parser.h"
#include "lumora-pack/module_writer.h"
#include "lumora-pack/text_boxes.h"
#include "lumora-pack/text_fit.h"

namespace lumora {
namespace {

// Words of four wide letters: far wider than an average text of that length.
std::string wideText(std::size_t chars) {
  std::string s;
  while (s.size() < chars) s += s.size() % 5 == 4 ? ' ' : 'W';
  if (s.back() == ' ') s.back() = 'W';
  return s;
}

// Measured apart from TextFit, as the renderer draws a text of that size
// with glyphs made at that many pixels: whether the block stays inside the box.
bool drawnInside(const std::string& text, double size, int pixels, const pack::TextBox& box) {
  static FontBook fonts("");
  double k = pixels / size;
  int wrap = static_cast<int>(std::floor(box.width * k));
  auto block = measureTextBlock(fonts, text, pixels, box.bold, wrap);
  EXPECT_TRUE(block) << fonts.problem();
  return block && block->width <= wrap && block->height / k <= box.height;
}

void expectDrawnInside(const std::string& text, double size, const pack::TextBox& box, const std::string& what) {
  // From the smallest window (320x180) and a portrait one (500x850) to a 4K screen.
  for (double scale : {0.25, 500.0 / 1280, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0}) {
    int pixels = shownPixelSize(size, scale);
    EXPECT_TRUE(drawnInside(text, size, pixels, box)) << what << " at size " << size << ", " << pixels << " px";
  }
}

TEST(TextFit, ChoosesTheLargestSizeThatFitsOrNone) {
  struct Case {
    const char* what;
    std::string text;
    const pack::TextBox& box;
    std::optional<double> size;  // nullopt: no size fits; 0: some size below the largest
  };
  const Case cases[] = {
      {"a short option", "0.375", pack::optionBox(), 30.0},
      {"a 280-character question of wide letters", wideText(280), pack::questionBox(), 0.0},
      {"a 500-character explanation of wide letters", wideText(500), pack::feedbackBox(), std::nullopt},
  };
  for (const auto& c : cases) {
    auto size = pack::appTextFit().fitSize(c.text, c.box.width, c.box.height, c.box.bold, c.box.sizes);
    ASSERT_TRUE(pack::appTextFit().problem().empty()) << pack::appTextFit().problem();
    if (!c.size) {
      EXPECT_FALSE(size) << c.what << " fits at " << *size;
      continue;
    }
    ASSERT_TRUE(size) << c.what;
    if (*c.size > 0) EXPECT_EQ(*size, *c.size) << c.what;
    else EXPECT_LT(*size, c.box.sizes.front()) << c.what;
    expectDrawnInside(c.text, *size, c.box, c.what);
  }
}

TEST(TextFit, TheWriterGivesAWideQuestionTheSizeThatFits) {
  pack::BankQuestion q;
  q.number = 1;
  q.question = wideText(280);
  q.options = {"a", "b", "c"};
  auto doc = pack::questionDocument(q, 3);
  const auto& text = doc.nodes.front();
  ASSERT_EQ(text.name, "questionText");
  expectDrawnInside(text.text, text.size, pack::questionBox(), "the question");
}

TEST(TextFit, WithoutTheAppsFacesNothingFitsAndItSaysWhy) {
  pack::TextFit fit("/no/such/font/folder");
  EXPECT_FALSE(fit.fitSize("0.5", 880, 84, false, {30, 20}));
  EXPECT_NE(fit.problem().find("cannot open font /no/such/font/folder"), std::string::npos) << fit.problem();
}

// Line skips round to whole pixels, so a text that just fits at the stage's
// own size can overflow at the pixel size of another window.
TEST(TextFit, FitsOnlyWhenItFitsAtEveryDisplayScale) {
  const auto& box = pack::feedbackBox();
  const double size = 24;
  std::string sentences;
  while (sentences.size() < 250) sentences += "Compare the tenths first and then the hundredths of each number. ";
  int stageOnly = 0;
  for (std::size_t n = 150; n <= 220; ++n) {
    std::string text = sentences.substr(0, n);
    if (text.back() == ' ') continue;
    bool everywhere = true;
    for (int p = 12; p <= 72 && everywhere; ++p) everywhere = drawnInside(text, size, p, box);
    if (!everywhere && drawnInside(text, size, 24, box)) ++stageOnly;
    EXPECT_EQ(pack::appTextFit().fits(text, size, box.width, box.height, box.bold), everywhere) << n << " characters";
  }
  EXPECT_GT(stageOnly, 0) << "no text here fits at the stage's size only; the case shows nothing";
}

// The texts of each bank that take the most room, by characters, fit their
// boxes (the bank check tries every text; this says which one is tightest).
TEST(TextFit, TheLongestTextsOfEveryBankFit) {
  for (const auto& term : allSubjectTerms()) {
    auto path = std::filesystem::path(LUMORA_CONTENT_DIR) / (std::string(term.serverFolder) + ".bank");
    if (!std::filesystem::exists(path)) continue;  // a bank still being written
    std::ifstream in(path, std::ios::binary);
    std::stringstream raw;
    raw << in.rdbuf();
    auto bank = pack::parseBank(raw.str(), path.filename().string()).bank;
    std::string question, option, feedback;
    auto keepLonger = [](std::string& kept, const std::string& s) {
      if (pack::characterCount(s) > pack::characterCount(kept)) kept = s;
    };
    for (const auto& q : bank.questions) {
      keepLonger(question, q.question);
      for (const auto& o : q.options) keepLonger(option, o);
      if (q.feedback) keepLonger(feedback, *q.feedback);
    }
    struct Longest {
      const char* what;
      const std::string& text;
      const pack::TextBox& box;
    };
    for (const auto& l : {Longest{"question", question, pack::questionBox()}, Longest{"option", option, pack::optionBox()},
                          Longest{"feedback", feedback, pack::feedbackBox()}}) {
      if (l.text.empty()) continue;
      std::string what = std::string(term.serverFolder) + " longest " + l.what + " \"" + l.text + "\"";
      auto size = pack::appTextFit().fitSize(l.text, l.box.width, l.box.height, l.box.bold, l.box.sizes);
      ASSERT_TRUE(size) << what;
      expectDrawnInside(l.text, *size, l.box, what);
    }
  }
}

}  // namespace
}  // namespace lumora
