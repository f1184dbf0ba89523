// A question page loaded from the app package shows its question from the
// content module on the device: the question text and each option's label;
// reviewed after the exam, a question of the feedback set shows the text of
// its feedback content module as well.
#include "device_content.h"
#include "display_query.h"
#include "exam_road.h"
#include "question_bank.h"
#include "results_expectations.h"

namespace lumora::e2e {
namespace {

class ContentShownTest : public AppTest, public ::testing::WithParamInterface<MathTerm> {};

TEST_P(ContentShownTest, QuestionTextWhileAnsweringAndFeedbackTextInReview) {
  const MathTerm& term = GetParam();
  const std::uint64_t seed = seedWithFeedbackQuestion(term);
  const auto& draw = drawFor(term, seed);
  int slot = 1;
  while (slot < 20 && !inFeedbackSet(term, questionNumber(draw[static_cast<std::size_t>(slot - 1)]))) ++slot;
  const int n = questionNumber(draw[static_cast<std::size_t>(slot - 1)]);
  const auto& bank = bankQuestion(term, n);
  ASSERT_TRUE(bank.feedback) << "Q" << n << " is of the feedback set";
  DeviceContent(dataDir()).place(StorageRoot::First, term);

  AppScript s;
  ExamRoad road(s);
  road.toAnswerScreen(term);
  road.toSlot(slot);
  Checkpoint answering = s.dump();
  road.answer(1);
  road.finish();
  road.openRow(slot);
  road.waitForFeedback();
  Checkpoint review = s.dump();
  AppOutput out = run(s, seed);
  ASSERT_TRUE(ranToEnd(out, s));

  PageView page = ScreenView(out.at(answering)).page("mc");
  ASSERT_TRUE(page.loaded());
  EXPECT_EQ(page.questionText(), bank.question);
  ASSERT_EQ(page.optionCount(), static_cast<int>(bank.options.size()));
  for (int k = 1; k <= page.optionCount(); ++k)
    EXPECT_EQ(page.optionText(k), bank.options[static_cast<std::size_t>(k - 1)]) << "option " << k;
  EXPECT_FALSE(page.feedbackText()) << "no feedback while answering";

  PageView reviewed = ScreenView(out.at(review)).page("mc1");
  ASSERT_TRUE(reviewed.loaded());
  EXPECT_EQ(reviewed.optionState(1), 3);
  EXPECT_EQ(reviewed.questionText(), bank.question);
  EXPECT_EQ(reviewed.feedbackText(), bank.feedback);
}

INSTANTIATE_TEST_SUITE_P(BothTerms, ContentShownTest, ::testing::ValuesIn(mathTerms()), termName);

}  // namespace
}  // namespace lumora::e2e
