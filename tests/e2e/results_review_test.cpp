// Finish, results and review of both Mathematics exams: answers right, wrong
// and replaced on several pages, the results as the store gives them, review
// of every answered question (a feedback question among them) and of one left
// unanswered, which is answered there and counted on the way back.
#include <algorithm>
#include <vector>

#include "device_content.h"
#include "display_query.h"
#include "exam_road.h"
#include "question_bank.h"
#include "results_expectations.h"

namespace lumora::e2e {
namespace {

const std::string Request = "[object ModuleRequest]";

// The options touched on one slot, in order; the last one is its answer.
struct PlannedAnswer {
  int slot;
  // At least one entry, because answer() takes the last.
  std::vector<int> touches;
  int answer() const { return touches.back(); }
};

// Right, wrong, wrong then right, right then wrong, and the draw's first
// feedback question answered wrong; one more slot is left unanswered.
struct Plan {
  std::vector<PlannedAnswer> answers;
  // 0 means that the draw has none; slots count from 1.
  int feedbackSlot = 0;
  int unansweredSlot = 0;
};

Plan planFor(const MathTerm& term, const std::vector<std::string>& draw) {
  Plan plan;
  std::vector<int> others;
  for (int k = 1; k <= 20; ++k) {
    // Only the first feedback question takes this branch, which leaves 19 slots in others, more
    // than the five that are used below.
    if (!plan.feedbackSlot && inFeedbackSet(term, questionNumber(draw[static_cast<std::size_t>(k - 1)])))
      plan.feedbackSlot = k;
    else others.push_back(k);
  }
  // With the feedback question in slot 3, others begins 1, 2, 4, 5, 6: slot 1 gets option 1, slot
  // 2 option 2, slot 4 options 2 then 1, slot 5 options 1 then 2, and slot 3 option 2. Slot 6
  // stays unanswered. Two slots, 1 and 4, end on option 1.
  plan.answers = {{others[0], {1}}, {others[1], {2}}, {others[2], {2, 1}}, {others[3], {1, 2}}, {plan.feedbackSlot, {2}}};
  std::sort(plan.answers.begin(), plan.answers.end(), [](const auto& a, const auto& b) { return a.slot < b.slot; });
  plan.unansweredSlot = others[4];
  return plan;
}

class ResultsReviewTest : public AppTest, public ::testing::WithParamInterface<MathTerm> {};

TEST_P(ResultsReviewTest, ResultsAndReviewFollowTheStore) {
  const MathTerm& term = GetParam();
  // The plan needs a feedback question, so the seed is one whose draw has one; run gets the same
  // seed below.
  const std::uint64_t seed = seedWithFeedbackQuestion(term);
  const auto& draw = drawFor(term, seed);
  const Plan plan = planFor(term, draw);
  // idAt(0) would read outside the draw.
  ASSERT_NE(plan.feedbackSlot, 0);
  auto idAt = [&](int slot) { return draw[static_cast<std::size_t>(slot - 1)]; };
  DeviceContent(dataDir()).place(StorageRoot::First, term);

  AppScript s;
  ExamRoad road(s);
  road.toAnswerScreen(term);
  Json expected = Json::object();
  std::vector<std::pair<Checkpoint, Json>> storeAfterTouch;
  for (const auto& a : plan.answers) {
    road.toSlot(a.slot);
    for (int option : a.touches) {
      road.answer(option);
      recordAnswer(expected, questionNumber(idAt(a.slot)), option);
      // Each pair keeps a copy of the store expected at that moment, so a replaced answer is
      // checked twice: for touches 2, 1 varQ is 2 and varQ_ is 0 at first, then both are 1.
      storeAfterTouch.emplace_back(s.store(), expected);
    }
  }
  road.finish();
  Checkpoint results = s.dump();
  Checkpoint finished = s.store();

  struct Visit {
    PlannedAnswer answer;
    Checkpoint review, lockedStore, locked, back;
  };
  std::vector<Visit> visits;
  for (const auto& a : plan.answers) {
    Visit v{a, 0, 0, 0, 0};
    road.openRow(a.slot);
    if (a.slot == plan.feedbackSlot) road.waitForFeedback();
    v.review = s.dump();
    // Locked: a touch on either option changes nothing.
    road.answerInReview(1);
    road.answerInReview(2);
    s.frames(1);
    v.lockedStore = s.store();
    v.locked = s.dump();
    road.backToResults();
    // The two checkpoints in the review split off its lines, so the lines before this dump come
    // from the way back only.
    v.back = s.dump();
    visits.push_back(v);
  }
  road.openRow(plan.unansweredSlot);
  Checkpoint unanswered = s.dump();
  road.answerInReview(1);
  Checkpoint answeredInReview = s.store();
  road.backToResults();
  Checkpoint counted = s.dump();
  // The answer given in review is in the store now, so the same row opens locked this time.
  road.openRow(plan.unansweredSlot);
  Checkpoint nowReviewed = s.dump();

  AppOutput out = run(s, seed);
  ASSERT_TRUE(ranToEnd(out, s));

  for (const auto& [c, want] : storeAfterTouch) EXPECT_EQ(out.at(c), want) << "store after a touch";

  Json finishedStore = expected;
  finishedStore["varQEnd"] = 1;
  EXPECT_EQ(out.at(finished), finishedStore);
  EXPECT_EQ(scoreOf(expected, term.poolSize), 2) << "two of the planned answers end on option 1";
  expectResultsMatchStore(ScreenView(out.at(results)), out.linesBefore(results), out.at(finished), draw,
                          term.poolSize);

  for (const auto& v : visits) {
    const std::string id = idAt(v.answer.slot);
    SCOPED_TRACE("review of row " + std::to_string(v.answer.slot) + " (" + id + "), answered " +
                 std::to_string(v.answer.answer()));
    EXPECT_EQ(out.linesBefore(v.review), (std::vector<std::string>{"load" + id, Request}));
    ScreenView screen(out.at(v.review));
    EXPECT_EQ(screen.examFrame(), 4);
    PageView page = screen.page("mc1");
    ASSERT_TRUE(page.loaded());
    // Frame 1750 is taken as the border between a page's question part and its feedback part; the
    // unanswered page further down has to be below it.
    EXPECT_GT(page.frame(), 1750) << "review plays the feedback part";
    EXPECT_EQ(page.questionText(), bankQuestion(term, questionNumber(id)).question);
    for (int o = 1; o <= page.optionCount(); ++o)
      EXPECT_EQ(page.optionState(o), o == 1 ? 3 : (o == v.answer.answer() ? 4 : 1)) << "option " << o;
    if (v.answer.slot == plan.feedbackSlot) {
      EXPECT_EQ(page.feedbackText(), bankQuestion(term, questionNumber(id)).feedback);
    } else {
      EXPECT_FALSE(page.feedbackText()) << "only a feedback question has feedback content";
    }

    EXPECT_EQ(out.at(v.lockedStore), finishedStore) << "a locked option records nothing";
    PageView locked = ScreenView(out.at(v.locked)).page("mc1");
    // page was dumped before the two touches, so equal states show that they changed nothing on
    // screen either.
    for (int o = 1; o <= locked.optionCount(); ++o) EXPECT_EQ(locked.optionState(o), page.optionState(o));

    // Back runs the results script once: one set of its lines.
    expectResultsMatchStore(ScreenView(out.at(v.back)), out.linesBefore(v.back), finishedStore, draw, term.poolSize);
  }

  const std::string u = idAt(plan.unansweredSlot);
  PageView open = ScreenView(out.at(unanswered)).page("mc1");
  ASSERT_TRUE(open.loaded());
  EXPECT_LT(open.frame(), 1750) << u << " left unanswered opens answerable and plays its question part";
  for (int o = 1; o <= open.optionCount(); ++o) EXPECT_EQ(open.optionState(o), 1);
  // Finishing came before this answer, so varQEnd stays in the store next to it.
  Json withReviewAnswer = finishedStore;
  recordAnswer(withReviewAnswer, questionNumber(u), 1);
  EXPECT_EQ(out.at(answeredInReview), withReviewAnswer);
  expectResultsMatchStore(ScreenView(out.at(counted)), out.linesBefore(counted), withReviewAnswer, draw,
                          term.poolSize);
  // The two right answers of the plan and the one given in review.
  EXPECT_EQ(ScreenView(out.at(counted)).examText("total_ex"), "3");
  EXPECT_EQ(ScreenView(out.at(counted)).examFrameOf("Q_" + std::to_string(plan.unansweredSlot)), 1);
  EXPECT_EQ(ScreenView(out.at(nowReviewed)).page("mc1").optionState(1), 3) << "opened again, it is in review";
}

INSTANTIATE_TEST_SUITE_P(BothTerms, ResultsReviewTest, ::testing::ValuesIn(mathTerms()), termName);

// The grade mark has two states: fewer than ten correct answers, and ten or more.
class GradeTest : public AppTest, public ::testing::WithParamInterface<int> {};

TEST_P(GradeTest, FollowsTheNumberOfCorrectAnswers) {
  const int correct = GetParam();
  const MathTerm& term = mathTerm1();
  const std::uint64_t seed = 5;
  DeviceContent(dataDir()).place(StorageRoot::First, term);
  AppScript s;
  ExamRoad road(s);
  road.toAnswerScreen(term);
  // With 0 the loop is skipped and the exam is finished without an answer; otherwise option 1
  // makes slots 1 up to that number right.
  for (int k = 1; k <= correct; ++k) {
    road.toSlot(k);
    road.answer(1);
  }
  s.store();  // the results' lines come after this checkpoint
  road.finish();
  Checkpoint results = s.dump();
  Checkpoint store = s.store();
  AppOutput out = run(s, seed);
  ASSERT_TRUE(ranToEnd(out, s));

  EXPECT_EQ(scoreOf(out.at(store), term.poolSize), correct);
  ScreenView screen(out.at(results));
  EXPECT_EQ(screen.examFrameOf("deg"), correct >= 10 ? 1 : 2);
  expectResultsMatchStore(screen, out.linesBefore(results), out.at(store), drawFor(term, seed), term.poolSize);
}

// 9 and 10 lie on both sides of the grade's border; 0 and 20 are the ends of the range.
INSTANTIATE_TEST_SUITE_P(Scores, GradeTest, ::testing::Values(0, 9, 10, 20));

}  // namespace
}  // namespace lumora::e2e
