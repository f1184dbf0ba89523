/*
 * Checks how the results frame turns the stored answers into a score, a grade and twenty row
 * marks. The fixture tests fill the mark store, through record() or by answering pages, then enter
 * frame 3 and read the text fields and clips back. The plain tests at the end call the two rules
 * below that frame directly, with no exam running.
 */
#include <gtest/gtest.h>

#include <set>

#include "exam/results_rules.h"
#include "exam_fixture.h"

namespace lumora {
namespace {

class Results : public ::testing::Test, public testing::ExamFixture {
 protected:
  // Pool questions that this exam did not draw.
  std::vector<int> undrawn() const {
    std::set<std::string> drawn(exam->drawn().begin(), exam->drawn().end());
    std::vector<int> out;
    for (int n = 1; n <= term.poolSize; ++n)
      if (!drawn.count(questionId(n))) out.push_back(n);
    return out;
  }
  // Writes the same two keys as a page does, without opening one: the choice, and a correct value
  // that is 1 for option 1 alone.
  void record(int question, int option) {
    store()->set(choiceKey(question), std::int64_t{option});
    store()->set(correctKey(question), std::int64_t{option == 1 ? 1 : 0});
  }
  int mark(int row) const { return clip("Q_" + std::to_string(row))->currentFrame(); }
};

struct ScoreCase {
  int drawnRight;   // slots 1..drawnRight answered with option 1
  int drawnWrong;   // the next slots answered with option 2
  int undrawnRight; // pool questions outside the draw answered with option 1
  const char* score;
  int grade;
};

// The score counts the whole pool; the grade turns at ten; the marks look at the drawn rows only.
const ScoreCase kScores[] = {
    {0, 0, 0, "0", 2}, {9, 3, 0, "9", 2}, {10, 0, 0, "10", 1}, {9, 2, 1, "10", 1}, {14, 6, 0, "14", 1},
    {20, 0, 14, "34", 1},
};

TEST_F(Results, ScoreGradeAndMarksFromTheStore) {
  begin();
  touch("btn_ex");  // finished: each case below enters the results again
  for (const auto& c : kScores) {
    SCOPED_TRACE(std::string("score ") + c.score);
    // Answers of the case before would count too: the undrawn right answer of the 9, 2, 1 case
    // would turn the 14 case into 15.
    store()->clear();
    for (int s = 1; s <= c.drawnRight; ++s) record(slotQuestion(s), 1);
    for (int s = c.drawnRight + 1; s <= c.drawnRight + c.drawnWrong; ++s) record(slotQuestion(s), 2);
    auto others = undrawn();
    for (int k = 0; k < c.undrawnRight; ++k) record(others[static_cast<std::size_t>(k)], 1);
    // The exam already stands on frame 3, so each case relies on this call running the results
    // afresh.
    exam->gotoAndStop(3);
    EXPECT_EQ(text("total_ex"), c.score);
    // With 9 drawn and 1 undrawn right, the total is 10 and the grade shows frame 1, though only
    // nine rows are marked right.
    EXPECT_EQ(clip("deg")->currentFrame(), c.grade);
    for (int row = 1; row <= 20; ++row) {
      // Text fields count from t0 but mark clips from Q_1, hence the row - 1.
      EXPECT_EQ(text("t" + std::to_string(row - 1)), exam->drawn()[static_cast<std::size_t>(row - 1)]);
      EXPECT_EQ(mark(row), row <= c.drawnRight ? 1 : 2) << "row " << row;
    }
  }
}

TEST_F(Results, TheLastAnswerOfAQuestionCounts) {
  begin();
  t->tick();
  answer(2);
  answer(1);  // slot 1: wrong, then right
  next();
  t->tick();
  answer(1);
  answer(2);  // slot 2: right, then wrong
  touch("btn_ex");
  EXPECT_EQ(text("total_ex"), "1");
  EXPECT_EQ(mark(1), 1);
  EXPECT_EQ(mark(2), 2);
  // marks() is indexed by question number, not by slot.
  EXPECT_EQ(exam->marks()[static_cast<std::size_t>(slotQuestion(1))], 1);
  EXPECT_EQ(exam->marks()[static_cast<std::size_t>(slotQuestion(2))], 0);
}

TEST_F(Results, TheMarkQLinesReportPoolQuestionsOneToTwenty) {
  begin();
  record(1, 1);
  record(3, 1);
  record(4, 2);
  // Drops the lines written so far, so that index 0 is the first line of the finish.
  t.lines.clear();
  touch("btn_ex");
  ASSERT_GE(t.lines.size(), 20u);
  for (int n = 1; n <= 20; ++n)
    EXPECT_EQ(t.lines[static_cast<std::size_t>(n - 1)], "MarkQ" + std::to_string(n) + "=" + (n == 1 || n == 3 ? "1" : "0"));
}

TEST_F(Results, UnexpectedStoreValuesCountAsNotCorrect) {
  begin();
  store()->set(correctKey(slotQuestion(1)), std::string("1"));
  store()->set(choiceKey(slotQuestion(1)), std::string("1"));
  store()->set(correctKey(slotQuestion(2)), std::int64_t{2});
  store()->set(choiceKey(slotQuestion(2)), std::int64_t{7});
  // Slot 3 gets a correct value but no choice; only the total looks at it.
  store()->set(correctKey(slotQuestion(3)), 1.5);
  touch("btn_ex");
  EXPECT_EQ(text("total_ex"), "0");
  EXPECT_EQ(mark(1), 2);
  EXPECT_EQ(mark(2), 2);
}

// The number counts whether stored as an integer or as a real; text and a missing key do not.
TEST(ResultsRules, StoreHoldsOneOnlyForTheNumberOne) {
  testing::TestRuntime t;
  auto so = openMarkStore();
  so->set("int1", std::int64_t{1});
  so->set("real1", 1.0);
  so->set("text1", std::string("1"));
  so->set("two", std::int64_t{2});
  so->set("zero", std::int64_t{0});
  const std::pair<const char*, bool> cases[] = {{"int1", true}, {"real1", true}, {"text1", false},
                                                {"two", false},  {"zero", false}, {"absent", false}};
  for (const auto& [key, expected] : cases) EXPECT_EQ(storeHoldsOne(*so, key), expected) << key;
}

// Scores arrive as text. As strings "5" and "9" sort after "10", so those rows catch a comparison
// that is not numeric.
TEST(ResultsRules, GradeFrameTurnsAtTen) {
  const std::pair<const char*, int> cases[] = {{"0", 2}, {"5", 2}, {"9", 2}, {"10", 1}, {"19", 1}, {"20", 1}, {"60", 1}};
  for (const auto& [score, frame] : cases) EXPECT_EQ(gradeFrame(score), frame) << score;
}

}  // namespace
}  // namespace lumora
