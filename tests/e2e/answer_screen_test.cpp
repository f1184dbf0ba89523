// The answer screen of both Mathematics exams: next and previous through the
// whole draw to both ends, with the position, the step buttons, the debug
// lines and the page shown at every slot; and answers as the store keeps them.
#include <vector>

#include "device_content.h"
#include "display_query.h"
#include "exam_road.h"
#include "question_bank.h"
#include "results_expectations.h"

namespace lumora::e2e {
namespace {

// Passed both to drawFor and to the app's run, so the expected draw and the one on screen agree.
constexpr std::uint64_t Seed = 3;
// The debug line expected once for each page the app loads.
const std::string Request = "[object ModuleRequest]";

class AnswerScreenTest : public AppTest, public ::testing::WithParamInterface<MathTerm> {
 protected:
  // Runs before the test body, so the content is in place when the app starts.
  void SetUp() override { DeviceContent(dataDir()).place(StorageRoot::First, GetParam()); }

  // What slot k shows: its position, its step buttons and its question's page, answerable.
  void expectSlot(const ScreenView& screen, int k, const std::vector<std::string>& draw) {
    // Slots count from 1 and the draw from 0: slot 1 shows draw[0] and slot 20 shows draw[19].
    // Hence the previous button is missing only on slot 1 and the next button only on slot 20.
    SCOPED_TRACE("slot " + std::to_string(k));
    const std::string& id = draw[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(screen.examFrame(), 2);
    EXPECT_EQ(screen.examText("NP/label"), std::to_string(k) + " / 20");
    EXPECT_EQ(screen.examShows("prevq_btn"), k > 1);
    EXPECT_EQ(screen.examShows("nextq_btn"), k < 20);
    PageView page = screen.page("mc");
    // A failed ASSERT leaves only this helper; the calling test goes on to the next slot.
    ASSERT_TRUE(page.loaded());
    const auto& bank = bankQuestion(GetParam(), questionNumber(id));
    EXPECT_EQ(page.questionText(), bank.question) << id;
    EXPECT_EQ(page.optionCount(), static_cast<int>(bank.options.size())) << id;
    // State 1 is an option not chosen; a chosen one reads 2.
    for (int o = 1; o <= page.optionCount(); ++o) EXPECT_EQ(page.optionState(o), 1) << id << " option " << o;
    EXPECT_FALSE(page.feedbackText()) << id << ": feedback content is read only in review";
    EXPECT_LT(page.frame(), 1750) << id << " plays its question part";
  }
};

// The whole walk is written as a script first and run once; s.dump() only returns a checkpoint,
// whose output can be looked up after run().
TEST_P(AnswerScreenTest, NextAndPreviousStepThroughTheDrawToBothEnds) {
  const auto& draw = drawFor(GetParam(), Seed);
  ASSERT_EQ(draw.size(), 20u);
  AppScript s;
  ExamRoad road(s);
  road.toAnswerScreen(GetParam());
  // Sized 21 so that the index is the slot number; entry 0 is unused, and so is backward[20],
  // because the way back starts at slot 19.
  std::vector<Checkpoint> forward(21), backward(21);
  forward[1] = s.dump();
  for (int k = 2; k <= 20; ++k) {
    // On reaching slot 20 a second touch comes within the same tick, before
    // the button is hidden.
    if (k == 20) s.touch(examPath("nextq_btn"));
    road.next();
    forward[k] = s.dump();
  }
  for (int k = 19; k >= 1; --k) {
    // The same double touch at the other end: the extra one may add a debug line but must not step
    // past slot 1.
    if (k == 1) s.touch(examPath("prevq_btn"));
    road.previous();
    backward[k] = s.dump();
  }
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  EXPECT_EQ(out.linesBefore(forward[1]), (std::vector<std::string>{joinDraw(draw), Request}));
  EXPECT_EQ(ScreenView(out.at(forward[1])).examText("TimeExam/timerDisplay"), "30:00");
  expectSlot(ScreenView(out.at(forward[1])), 1, draw);

  for (int k = 2; k <= 20; ++k) {
    // Each checkpoint covers only the lines since the one before it, so a step is checked by
    // itself. Moving to slot 2 gives "next", "questions/" with draw[1], and the request line.
    std::vector<std::string> lines{"next", "questions/" + draw[static_cast<std::size_t>(k - 1)], Request};
    if (k == 20) lines.push_back("next");  // the touch on slot 20: nothing but the line
    EXPECT_EQ(out.linesBefore(forward[k]), lines) << "next to slot " << k;
    expectSlot(ScreenView(out.at(forward[k])), k, draw);
  }
  for (int k = 19; k >= 1; --k) {
    std::vector<std::string> lines{"back", "questions/" + draw[static_cast<std::size_t>(k - 1)], Request};
    if (k == 1) lines.push_back("back");
    EXPECT_EQ(out.linesBefore(backward[k]), lines) << "previous to slot " << k;
    expectSlot(ScreenView(out.at(backward[k])), k, draw);
  }
}

// expected grows along with the script: each recordAnswer adds or replaces one question's answer,
// and the whole store is compared, so a stray key would fail as well.
TEST_P(AnswerScreenTest, EachTouchRecordsItsAnswerAndAnAnsweredPageComesBackNeutral) {
  const auto& draw = drawFor(GetParam(), Seed);
  const int first = questionNumber(draw[0]), second = questionNumber(draw[1]);
  AppScript s;
  ExamRoad road(s);
  road.toAnswerScreen(GetParam());
  road.answer(2);
  Checkpoint wrong = s.store();
  Checkpoint chosen = s.dump();
  road.next();
  road.answer(1);
  road.answer(2);
  Checkpoint rightThenWrong = s.store();
  road.previous();
  Checkpoint comeBack = s.dump();
  Checkpoint kept = s.store();
  road.answer(1);
  Checkpoint replaced = s.store();
  road.answer(1);
  Checkpoint twice = s.store();
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  Json expected = Json::object();
  recordAnswer(expected, first, 2);
  EXPECT_EQ(out.at(wrong), expected);
  PageView page = ScreenView(out.at(chosen)).page("mc");
  EXPECT_EQ(page.optionState(1), 1);
  EXPECT_EQ(page.optionState(2), 2) << "the touched option shows as chosen";

  // Option 1 was touched first on this question, but only the later option 2 is recorded.
  recordAnswer(expected, second, 2);
  EXPECT_EQ(out.at(rightThenWrong), expected) << "the later touch replaces both keys";

  PageView again = ScreenView(out.at(comeBack)).page("mc");
  // The stored answer survives while the page shows every option as not chosen.
  for (int o = 1; o <= again.optionCount(); ++o) EXPECT_EQ(again.optionState(o), 1) << "option " << o;
  EXPECT_EQ(out.at(kept), expected) << "showing the page again writes nothing";

  recordAnswer(expected, first, 1);
  EXPECT_EQ(out.at(replaced), expected);
  EXPECT_EQ(out.at(twice), expected);
  // This segment starts at the kept checkpoint, so it covers just the one touch on option 1.
  EXPECT_TRUE(out.linesBefore(replaced).empty()) << "a page writes no debug lines";
}

INSTANTIATE_TEST_SUITE_P(BothTerms, AnswerScreenTest, ::testing::ValuesIn(mathTerms()), termName);

}  // namespace
}  // namespace lumora::e2e
