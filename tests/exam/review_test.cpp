/*
 * Walks between the results on frame 3 and the review of one question on frame 4. Touching a row's
 * go button loads that question's page into mc1, and backQ unloads it and works the results out
 * again from the store. Each test starts from the same finished exam, with a score of 1, so
 * changes after a visit can be told from what was there before.
 */
#include <gtest/gtest.h>

#include "exam_fixture.h"

namespace lumora {
namespace {

using Lines = std::vector<std::string>;

// Slot 1 answered right, slot 2 wrong, slot 3 left unanswered, then finished.
class Review : public ::testing::Test, public testing::ExamFixture {
 protected:
  // The ticks let each page load before it is answered. A failed ASSERT here keeps the test body
  // from running on the wrong frame.
  void SetUp() override {
    begin();
    t->tick();
    answer(1);
    next();
    t->tick();
    answer(2);
    touch("btn_ex");
    ASSERT_EQ(exam->currentFrame(), 3);
  }
  // The page is there only after the tick. The returned pointer keeps it alive, so tests about
  // unloading hold a weak one instead.
  std::shared_ptr<testing::StubQuestion> openRow(int row) {
    touch("go" + std::to_string(row));
    t->tick();
    return reviewPage();
  }
  int mark(int row) const { return clip("Q_" + std::to_string(row))->currentFrame(); }
};

TEST_F(Review, ARowWritesItsLoadLineAndShowsItsQuestion) {
  t.lines.clear();
  touch("go20");
  // Frame, id and request are set by the touch itself; the page follows on the next tick.
  EXPECT_EQ(exam->currentFrame(), 4);
  EXPECT_EQ(exam->reviewId(), exam->drawn()[19]);
  EXPECT_EQ(t.lines, (Lines{"load" + exam->drawn()[19], ModuleRequest::DebugText}));
  EXPECT_EQ(exam->reviewRequest().path, term.questionModulePath(slotQuestion(20)));
  t->tick();
  ASSERT_NE(reviewPage(), nullptr);
  EXPECT_EQ(reviewPage()->question, slotQuestion(20));
  EXPECT_EQ(exam->control<Container>("mc1")->children().size(), 1u);
}

// The mode depends on a stored choice, not on a right one: slot 2 was answered wrongly and still
// opens in review.
TEST_F(Review, AnsweredQuestionsOpenInReviewAndAnUnansweredOneAnswerable) {
  const std::pair<int, bool> rows[] = {{1, true}, {2, true}, {3, false}};
  for (const auto& [row, review] : rows) {
    auto p = openRow(row);
    ASSERT_NE(p, nullptr) << row;
    EXPECT_EQ(p->question, slotQuestion(row));
    EXPECT_EQ(p->reviewMode, review) << "row " << row;
    touch("backQ");
    EXPECT_EQ(exam->currentFrame(), 3);
  }
}

TEST_F(Review, AnAnswerGivenInReviewCountsOnTheWayBack) {
  EXPECT_EQ(text("total_ex"), "1");
  EXPECT_EQ(mark(3), 2);
  auto p = openRow(3);
  ASSERT_FALSE(p->reviewMode);
  // Option r_1 stores a correct value of 1, so row 3 goes from frame 2 to 1 and the total from 1
  // to 2.
  testing::touchCentre(t.rt(), *p->childByName("r_1"));
  touch("backQ");
  EXPECT_EQ(text("total_ex"), "2");
  EXPECT_EQ(mark(3), 1);
  EXPECT_TRUE(openRow(3)->reviewMode) << "opened again, the row shows its answer in review";
}

TEST_F(Review, BackFromReviewKeepsScoreGradeAndMarksAndUnloadsThePage) {
  std::vector<int> marks;
  for (int row = 1; row <= 20; ++row) marks.push_back(mark(row));
  // The temporary shared pointer ends with this statement, so the test itself does not keep the
  // page loaded.
  std::weak_ptr<testing::StubQuestion> page = openRow(2);
  ASSERT_FALSE(page.expired());
  int stops = t->sound().stopAllCount();
  touch("backQ");
  EXPECT_TRUE(page.expired()) << "leaving the review unloads its page";
  EXPECT_GT(t->sound().stopAllCount(), stops);
  EXPECT_EQ(text("total_ex"), "1");
  EXPECT_EQ(clip("deg")->currentFrame(), 2);
  for (int row = 1; row <= 20; ++row) EXPECT_EQ(mark(row), marks[static_cast<std::size_t>(row - 1)]) << row;
}

TEST_F(Review, TheSameRowTwiceLoadsAFreshPageEachTime) {
  std::weak_ptr<testing::StubQuestion> first = openRow(1);
  touch("backQ");
  auto second = openRow(1);
  EXPECT_TRUE(first.expired());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(exam->control<Container>("mc1")->children().size(), 1u);
}

// A listener added again on each visit would run several times by now and repeat its lines, which
// the counts of 1 would catch.
TEST_F(Review, AfterManyVisitsEachTouchRunsItsHandlerOnce) {
  for (int k = 0; k < 3; ++k) {
    openRow(1);
    touch("backQ");
  }
  openRow(2);
  t.lines.clear();
  touch("backQ");
  EXPECT_EQ(exam->currentFrame(), 3);
  EXPECT_EQ(std::count_if(t.lines.begin(), t.lines.end(), [](const std::string& l) { return l == "MarkQ1=0" || l == "MarkQ1=1"; }), 1);
  t.lines.clear();
  touch("go5");
  EXPECT_EQ(std::count_if(t.lines.begin(), t.lines.end(), [](const std::string& l) { return l.rfind("load", 0) == 0; }), 1);
}

TEST_F(Review, AMissingQuestionModuleLeavesTheAreaEmptyAndTheButtonsWork) {
  // The row opens the question its text field names, so changing the text is enough to ask for a
  // missing module.
  exam->control<TextField>("t0")->text = "Q999";  // a row naming no module of the pool
  touch("go1");
  t->runFrames(3);
  auto loader = exam->reviewLoader().lock();
  ASSERT_NE(loader, nullptr);
  // The loader itself remains; only its content is null.
  EXPECT_EQ(loader->content(), nullptr);
  touch("backQ");
  EXPECT_EQ(exam->currentFrame(), 3);
}

}  // namespace
}  // namespace lumora
