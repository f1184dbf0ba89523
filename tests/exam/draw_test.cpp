/*
 * Checks the draw of twenty question ids and the state that the exam's first frame leaves behind.
 * The fixtures here have no content on the device, and the tests stay on frame 1, so the draw can
 * be repeated by playing that frame again. The comparison behind the shuffle is tested with fixed
 * numbers first and then through the exam's own random source.
 */
#include <gtest/gtest.h>

#include <set>

#include "exam/question_draw.h"
#include "exam_fixture.h"

namespace lumora {
namespace {

struct AnswerCase {
  double r;
  int expected;
};

TEST(Randomize, AnswersAfterOnlyAboveOneHalfAndNeverZero) {
  // One half itself answers -1; 0.5000001 is the first value here to answer 1.
  const AnswerCase cases[] = {{0.0, -1}, {0.25, -1}, {0.5, -1}, {0.5000001, 1}, {0.75, 1}, {0.999999, 1}};
  for (const auto& c : cases) EXPECT_EQ(randomizeAnswer(c.r), c.expected) << c.r;
}

TEST(Randomize, TheExamsComparisonAnswersOneOrMinusOneAndVaries) {
  testing::ExamFixture f(0, false);
  auto& exam = f.open();
  std::set<int> answers;
  // Both arguments are equal, so the ids can't decide the answer. At even odds, 200 equal answers
  // in a row are practically impossible.
  for (int k = 0; k < 200; ++k) answers.insert(exam.randomize("Q1", "Q1"));
  EXPECT_EQ(answers, (std::set<int>{-1, 1}));
}

// For each pool size: 20 distinct ids of the pool, written in slot order; every
// id of the pool turns up over many exams, and slot 1 changes between them.
TEST(Draw, TwentyDistinctIdsOfThePoolForEachPoolSize) {
  for (int pool : {0, 1, 2}) {
    testing::ExamFixture f(pool, false);
    SCOPED_TRACE(f.term.title);
    auto& exam = f.open();
    std::set<std::string> everDrawn, firstSlots;
    for (int attempt = 0; attempt < 150; ++attempt) {
      // The first attempt uses the draw that open made; the other 149 replay frame 1. Clearing the
      // lines first puts the new draw's line at the front.
      if (attempt > 0) {
        f.t.lines.clear();
        exam.gotoAndPlay(1);
      }
      ASSERT_EQ(exam.drawn().size(), 20u);
      std::set<std::string> ids(exam.drawn().begin(), exam.drawn().end());
      // The set drops duplicates, so a repeated id would leave fewer than 20.
      EXPECT_EQ(ids.size(), 20u);
      for (const auto& id : ids) EXPECT_NE(parseQuestionId(id, f.term.poolSize), 0) << id;
      ASSERT_FALSE(f.t.lines.empty());
      EXPECT_EQ(f.t.lines.front(), joinWithCommas(exam.drawn()));
      EXPECT_EQ(exam.drawCopies(), 20);
      EXPECT_EQ(exam.reorderedPool().size(), static_cast<std::size_t>(f.term.poolSize));
      everDrawn.insert(ids.begin(), ids.end());
      firstSlots.insert(exam.drawn().front());
    }
    EXPECT_EQ(everDrawn.size(), static_cast<std::size_t>(f.term.poolSize));
    EXPECT_GT(firstSlots.size(), 5u);
  }
}

TEST(Draw, TheDrawLineListsTheSlotsInOrder) {
  testing::ExamFixture f(1, false);
  auto& exam = f.open();
  std::string expected;
  for (std::size_t k = 0; k < exam.drawn().size(); ++k) expected += (k ? "," : "") + exam.drawn()[k];
  ASSERT_EQ(f.t.lines.size(), 1u);
  EXPECT_EQ(f.t.lines[0], expected);
  // Twenty ids need 19 separators.
  EXPECT_EQ(std::count(expected.begin(), expected.end(), ','), 19);
}

TEST(Draw, StartResetsTheFieldsAndTheStore) {
  testing::ExamFixture f(0, false);
  // Planted before open, so the empty store below shows that the exam's start removed it.
  f.store()->set("varQ5", std::int64_t{2});
  auto& exam = f.open();
  EXPECT_EQ(exam.currentFrame(), 1);
  EXPECT_FALSE(exam.isPlaying());
  EXPECT_EQ(exam.shownIndex(), 0);
  EXPECT_FALSE(exam.finished());
  EXPECT_EQ(exam.countdownMinutes(), 0);
  EXPECT_EQ(exam.countdownSeconds(), 0);
  EXPECT_TRUE(exam.reviewId().empty());
  // One entry per question of the pool of 34, plus index 0.
  ASSERT_EQ(exam.marks().size(), 35u);
  for (int v : exam.marks()) EXPECT_EQ(v, 0);
  EXPECT_EQ(exam.store(), f.store());
  EXPECT_TRUE(f.store()->data().empty()) << "an exam starts from an empty store";
}

}  // namespace
}  // namespace lumora
