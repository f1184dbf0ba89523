/*
 * Drives the answer screen, frame 2 of the exam timeline, by touching its buttons and ticking the
 * runtime, then checks the slot, the "k / 20" text, the lines in t.lines and the loaded page. A
 * test starts with open, which stops on frame 1, or with begin, which ticks once more to reach
 * frame 2. A touch moves the slot within the call, but the buttons' visibility and the page follow
 * on a later tick. Tests that need several touches in one frame therefore call touch directly,
 * because next adds a tick.
 */
#include <gtest/gtest.h>

#include "exam/exam_controls.h"
#include "exam_fixture.h"

namespace lumora {
namespace {

using Lines = std::vector<std::string>;

// ExamFixture is default-built here, so a test gets pool 0 with its content on the device. Inside
// lumora the plain name testing means lumora::testing, which is why gtest's own namespace needs
// the leading colons.
class AnswerScreen : public ::testing::Test, public testing::ExamFixture {
 protected:
  std::string np() const {
    auto p = exam->control<PositionClip>("NP");
    return p ? p->text() : "<none>";
  }
  // Has no null check, so the named control must exist on the current frame.
  bool shown(const std::string& n) const { return exam->control(n)->visible; }
  // Slots count from 1 and drawn() from 0: slot 4 reads drawn()[3].
  std::string stepLine(int slot) const { return "questions/" + exam->drawn()[static_cast<std::size_t>(slot - 1)]; }
};

TEST_F(AnswerScreen, EntryLoadsSlotOneAndHidesPreviousFromTheFirstTick) {
  open();
  // Drops the draw line that open produced, so the check below sees just what the entry tick
  // writes.
  t.lines.clear();
  t->tick();  // the check passes and moves the exam on
  ASSERT_EQ(exam->currentFrame(), 2);
  EXPECT_EQ(t.lines, Lines{ModuleRequest::DebugText});
  EXPECT_EQ(exam->firstRequest().path, term.questionModulePath(slotQuestion(1)));
  EXPECT_EQ(np(), "1 / 20");
  EXPECT_FALSE(shown("prevq_btn"));
  EXPECT_TRUE(shown("nextq_btn"));
  t->tick();  // the page's load completes
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(page()->question, slotQuestion(1));
  EXPECT_FALSE(page()->reviewMode);
}

TEST_F(AnswerScreen, NextAndPreviousToBothEnds) {
  begin();
  t->tick();
  // begin stands on slot 1, so these 19 steps end on slot 20, which is index 19.
  for (int slot = 2; slot <= 20; ++slot) {
    next();
    EXPECT_EQ(exam->shownIndex(), slot - 1);
    EXPECT_EQ(np(), std::to_string(slot) + " / 20");
    EXPECT_TRUE(shown("prevq_btn")) << slot;
    EXPECT_EQ(shown("nextq_btn"), slot != 20) << slot;
    t->tick();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->question, slotQuestion(slot));
  }
  touch("prevq_btn");
  t->tick();
  EXPECT_EQ(exam->shownIndex(), 18);
  EXPECT_EQ(np(), "19 / 20");
  EXPECT_TRUE(shown("nextq_btn")) << "a step back from slot 20 shows next again";
  // Eighteen touches take slot 19 down to slot 1.
  for (int slot = 18; slot >= 1; --slot) {
    touch("prevq_btn");
    t->tick();
  }
  EXPECT_EQ(exam->shownIndex(), 0);
  EXPECT_EQ(np(), "1 / 20");
  EXPECT_FALSE(shown("prevq_btn"));
  t->tick();
  EXPECT_EQ(page()->question, slotQuestion(1));
}

TEST_F(AnswerScreen, AStepWritesTheNextLineTheModuleAndTheRequest) {
  begin();
  next();
  next();
  t.lines.clear();
  next();  // slot 3 to slot 4
  // The three lines are there without a tick after the clear except the one inside next, and the
  // middle one names the slot reached, not the slot left.
  EXPECT_EQ(t.lines, (Lines{"next", stepLine(4), ModuleRequest::DebugText}));
  t.lines.clear();
  touch("prevq_btn");
  EXPECT_EQ(t.lines, (Lines{"back", stepLine(3), ModuleRequest::DebugText}));
}

TEST_F(AnswerScreen, PreviousOnSlotOneBeforeItHidesWritesOnlyBack) {
  begin();
  t.lines.clear();
  int stops = t->sound().stopAllCount();
  // Calls the handler directly, since a touch can't reach the button while it is hidden on slot 1.
  // The index stays 0 and no module line or request follows, yet "back" is written and sounds are
  // stopped.
  exam->funbtn_2();
  EXPECT_EQ(t.lines, Lines{"back"});
  EXPECT_EQ(exam->shownIndex(), 0);
  EXPECT_EQ(np(), "1 / 20");
  EXPECT_GT(t->sound().stopAllCount(), stops);
  auto prev = exam->control<Container>("prevq_btn");
  DisplayObject* hit = touch("prevq_btn");
  EXPECT_FALSE(prev->contains(*hit)) << "a hidden button takes no touch";
  // Still the one line from the direct call, so the touch added nothing.
  EXPECT_EQ(t.lines, Lines{"back"});
}

TEST_F(AnswerScreen, TwoTouchesOfNextWithinOneTickOnSlot19) {
  begin();
  // Eighteen steps from slot 1 reach slot 19, index 18.
  for (int k = 0; k < 18; ++k) next();
  ASSERT_EQ(exam->shownIndex(), 18);
  touch("nextq_btn");
  EXPECT_EQ(exam->shownIndex(), 19);
  t.lines.clear();
  auto ss = clip("ss");
  // Moves ss off frame 1 so that its return there can be seen after the second touch.
  ss->gotoAndStop(5);
  int stops = t->sound().stopAllCount();
  touch("nextq_btn");  // the button hides only at the next frame tick
  // There is no slot 21, so neither a module line nor a request follows "next".
  EXPECT_EQ(t.lines, Lines{"next"});
  EXPECT_EQ(exam->shownIndex(), 19);
  EXPECT_EQ(np(), "20 / 20");
  EXPECT_EQ(ss->currentFrame(), 1);
  EXPECT_GT(t->sound().stopAllCount(), stops);
  t->tick();
  EXPECT_FALSE(shown("nextq_btn"));
}

// Several touches of the step buttons within one frame tick ('n' next, 'p'
// previous), then single steps over every slot: the buttons follow the slot
// whatever steps reached it.
struct QuickSteps {
  // Also becomes the suffix of the gtest test name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  int fromSlot;
  const char* steps;
  // Counted from 1, with a step past either end dropped: "nn" from 19 lands on 20, and "pp" from 2
  // lands on 1.
  int landsOn;
};
// gtest finds this through the parameter's namespace and prints the name in failure messages
// instead of the raw bytes.
void PrintTo(const QuickSteps& q, std::ostream* os) { *os << q.name; }

// WithParamInterface adds the parameter alone. TestWithParam would bring in ::testing::Test a
// second time beside the one from AnswerScreen.
class QuickStepping : public AnswerScreen, public ::testing::WithParamInterface<QuickSteps> {
 protected:
  // Call it after a tick, since the buttons catch up with the slot there. A failed ASSERT_EQ
  // leaves this helper but not the test that called it.
  void expectButtonsOn(int slot) {
    ASSERT_EQ(exam->shownIndex() + 1, slot);
    EXPECT_EQ(np(), std::to_string(slot) + " / 20");
    EXPECT_EQ(shown("prevq_btn"), slot != 1) << "previous on slot " << slot;
    EXPECT_EQ(shown("nextq_btn"), slot != 20) << "next on slot " << slot;
  }
};

TEST_P(QuickStepping, TheStepButtonsShowOnEverySlotButTheEnds) {
  const QuickSteps& q = GetParam();
  begin();
  t->tick();
  while (exam->shownIndex() + 1 < q.fromSlot) next();
  // No tick runs between these touches, so a button that is due to hide can still be hit. A
  // character other than 'n' counts as previous.
  for (const char* c = q.steps; *c; ++c) touch(*c == 'n' ? "nextq_btn" : "prevq_btn");
  t->tick();
  expectButtonsOn(q.landsOn);
  // Walks on from the landing slot to slot 20, where the walk down starts. A case that lands on 20
  // skips this loop.
  for (int slot = q.landsOn + 1; slot <= 20; ++slot) {
    next();
    expectButtonsOn(slot);
  }
  for (int slot = 19; slot >= 1; --slot) {
    touch("prevq_btn");
    t->tick();
    expectButtonsOn(slot);
  }
}

INSTANTIATE_TEST_SUITE_P(WithinOneTick, QuickStepping,
                         ::testing::Values(QuickSteps{"TwoNextFromSlot1", 1, "nn", 3},
                                           QuickSteps{"ThreeNextFromSlot1", 1, "nnn", 4},
                                           QuickSteps{"TwoPreviousFromSlot20", 20, "pp", 18},
                                           QuickSteps{"ThreePreviousFromSlot20", 20, "ppp", 17},
                                           QuickSteps{"TwoNextFromSlot19", 19, "nn", 20},
                                           QuickSteps{"TwoPreviousFromSlot2", 2, "pp", 1},
                                           QuickSteps{"NextNextPreviousFromSlot5", 5, "nnp", 6}),
                         [](const auto& p) { return std::string(p.param.name); });

// One loader serves every step; a step gives up the page it showed, so one
// page at a time lives in the answer area.
TEST_F(AnswerScreen, AStepReplacesThePageInTheSameLoader) {
  begin();
  t->tick();
  // Held weakly so that the test itself doesn't keep the old page alive.
  std::weak_ptr<testing::StubQuestion> first = page();
  auto loader = exam->answerLoader().lock();
  next();
  EXPECT_TRUE(first.expired());
  t->tick();
  EXPECT_EQ(exam->answerLoader().lock(), loader);
  EXPECT_EQ(exam->control<Container>("mc")->children().size(), 1u);
  EXPECT_EQ(loader->children().size(), 1u);
}

TEST_F(AnswerScreen, AGoingBackToAnAnsweredQuestionOpensItAnswerableAgain) {
  begin();
  t->tick();
  answer(2);
  next();
  touch("prevq_btn");
  t->tick();
  ASSERT_NE(page(), nullptr);
  EXPECT_FALSE(page()->reviewMode);
  answer(1);
  // The store held option 2 from the first visit, so a 1 shows that the new answer replaced it.
  EXPECT_EQ(store()->getInt(choiceKey(slotQuestion(1))), 1);
  EXPECT_EQ(store()->getInt(correctKey(slotQuestion(1))), 1);
}

TEST_F(AnswerScreen, FinishWithQuestionsUnansweredShowsTheResultsAtOnce) {
  begin();
  // The clock starts at 30:00 and drops a second per 24 frames, so 72 frames leave 57 in the
  // seconds.
  t->runFrames(24 * 3);  // three countdown ticks
  int mins = exam->countdownMinutes(), secs = exam->countdownSeconds();
  EXPECT_EQ(secs, 57);
  int stops = t->sound().stopAllCount();
  t.lines.clear();
  touch("btn_ex");
  EXPECT_EQ(exam->currentFrame(), 3);
  EXPECT_TRUE(exam->finished());
  EXPECT_EQ(store()->getInt(ExamEndKey), 1);
  EXPECT_GT(t->sound().stopAllCount(), stops);
  // The row marks are drawn only when cont is 1 on entry: their line follows the MarkQ lines.
  ASSERT_EQ(t.lines.size(), 21u);
  EXPECT_EQ(t.lines[20], exam->drawn()[0]);
  t->runFrames(24 * 5);
  EXPECT_EQ(exam->countdownMinutes(), mins) << "no countdown tick follows the finish";
  EXPECT_EQ(exam->countdownSeconds(), secs);
  EXPECT_EQ(store()->data().size(), 1u) << "finish writes only varQEnd";
}

}  // namespace
}  // namespace lumora
