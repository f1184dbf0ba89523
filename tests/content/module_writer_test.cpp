// The content modules written from a bank: where each text stands on the
// page, and that every module is one the app accepts.
#include <gtest/gtest.h>

#include "bank_samples.h"
#include "common/page_geometry.h"
#include "content/content_parser.h"
#include "lumora-pack/bank_parser.h"
#include "lumora-pack/module_writer.h"

namespace lumora {
namespace {

using content::Node;

// Looks among the top-level nodes and does not enter groups. The pointer leads into the document,
// so it is valid only while that document lives and its node list is unchanged; no match gives
// null.
const Node* node(const content::Document& d, const std::string& name) {
  for (const auto& n : d.nodes)
    if (n.name == name) return &n;
  return nullptr;
}

// Edges may touch: a node at x 20 with width 100 is inside a box at x 20 with width 100, but not
// inside one of width 99.
bool inside(const Node& n, double x, double y, double w, double h) {
  return n.x >= x && n.y >= y && n.x + n.width <= x + w && n.y + n.height <= y + h;
}

pack::BankQuestion sampleQuestion(int n, int options) {
  pack::BankQuestion q;
  q.number = n;
  q.question = "Which of these is the largest?";
  for (int k = 1; k <= options; ++k) q.options.push_back("answer " + std::to_string(k));
  q.feedback = "Compare the tenths first.";
  return q;
}

// Takes the expected row from the same page geometry functions the page is described by, so the
// label is checked against the button's place and not against copied numbers.
TEST(ModuleWriter, EachOptionLabelStandsInTheRowOfItsButton) {
  struct Case {
    int question, options;
  };
  // The row is asked for by question number as well as by option, so several questions with the
  // same number of options are tried, along with both counts.
  for (Case c : {Case{1, 3}, Case{2, 3}, Case{3, 3}, Case{24, 2}, Case{25, 2}}) {
    auto doc = pack::questionDocument(sampleQuestion(c.question, c.options), c.options);
    for (int k = 1; k <= c.options; ++k) {
      const Node* label = node(doc, "optionText" + std::to_string(k));
      ASSERT_TRUE(label) << "Q" << c.question << " option " << k;
      EXPECT_EQ(label->text, "answer " + std::to_string(k));
      EXPECT_EQ(label->y, page::rowY(page::optionRow(c.question, k, c.options))) << "Q" << c.question << " option " << k;
      EXPECT_EQ(label->x, page::RowX + page::LabelInsetX);
      EXPECT_TRUE(inside(*label, page::RowX, label->y, page::RowW, page::RowH));
    }
    // One past the last option: a two-option question must not carry an empty third label.
    EXPECT_FALSE(node(doc, "optionText" + std::to_string(c.options + 1)));
  }
}

TEST(ModuleWriter, QuestionAndFeedbackTextsFillTheirBoxes) {
  auto q = sampleQuestion(24, 2);
  auto question = pack::questionDocument(q, 2);
  const Node* text = node(question, "questionText");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, q.question);
  EXPECT_TRUE(inside(*text, page::QuestionX, page::QuestionY, page::QuestionW, page::QuestionH));
  // The question and its explanation are separate modules, so neither may hold the other's text.
  EXPECT_FALSE(node(question, "feedbackText"));

  auto feedback = pack::feedbackDocument(q);
  const Node* explanation = node(feedback, "feedbackText");
  ASSERT_TRUE(explanation);
  EXPECT_EQ(explanation->text, *q.feedback);
  EXPECT_TRUE(inside(*explanation, page::FeedbackX, page::FeedbackY, page::FeedbackW, page::FeedbackH));
  EXPECT_FALSE(node(feedback, "questionText"));
}

// Packs a whole pool from a valid bank and reads each module back with the app's own parser.
TEST(ModuleWriter, PacksEveryContentFileOfThePoolInListOrder) {
  const auto& term = testing::mathsTerm1();
  auto parsed = pack::parseBank(testing::validBank(term), "Math_01.bank");
  std::string why;
  auto files = pack::packPool(term, parsed.bank, why);
  ASSERT_TRUE(files) << why;
  auto expected = contentFileList(term);
  // Must hold before the loop, which uses one index for both lists.
  ASSERT_EQ(files->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*files)[i].file.fileName(), expected[i].fileName());
    EXPECT_TRUE(content::parseDocument((*files)[i].bytes, why)) << expected[i].fileName() << ": " << why;
  }
}

}  // namespace
}  // namespace lumora
