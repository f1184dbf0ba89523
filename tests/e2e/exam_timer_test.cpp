// The countdown on the virtual clock: its display tick by tick, the time-out
// at tick 1,770 that finishes the exam, and an exam left by back that never
// reaches its time-out.
#include "device_content.h"
#include "display_query.h"
#include "exam_road.h"
#include "results_expectations.h"

namespace lumora::e2e {
namespace {

// Given both to run and to drawFor, so that the draw the test expects is the one the app makes.
constexpr std::uint64_t Seed = 7;
constexpr long FramesPerTick = FramesPerSecond;  // the countdown ticks once a second
constexpr int TimeOutTick = 1770;

// Tick t (1 to 1,769) shows minutes 29 - (t - 1) / 59 and seconds 59 - (t - 1) % 59.
std::string displayAtTick(int t) {
  // Tick 0 is the full time. After it a minute lasts 59 ticks, because the seconds go from 59 down
  // to 01 and 00 is left out: t = 59 gives 29:01 and t = 60 gives 28:59. Thirty such minutes make
  // the 1,770 ticks.
  if (t == 0) return "30:00";
  auto two = [](int n) { return (n < 10 ? "0" : "") + std::to_string(n); };
  return two(29 - (t - 1) / 59) + ":" + two(59 - (t - 1) % 59);
}

class ExamTimerTest : public AppTest {
 protected:
  // Without content the exam would stay on its start screen, so it has to be there before the run.
  void SetUp() override { DeviceContent(dataDir()).place(StorageRoot::First, mathTerm1()); }
};

TEST_F(ExamTimerTest, TheDisplayStepsOncePerSecondAndTimesOutAtTick1770) {
  struct Sample {
    long frames;  // since the countdown started
    const char* display;
  };
  // Ascending, since the script can only run forward from one sample to the next. Pairs such as 59
  // and 60 stand on both sides of a minute change, and the first and last rows stop one frame
  // short of a tick.
  const Sample samples[] = {
      {FramesPerTick - 1, "30:00"},  {FramesPerTick, "29:59"},          {59 * FramesPerTick, "29:01"},
      {60 * FramesPerTick, "28:59"}, {118 * FramesPerTick, "28:01"},    {119 * FramesPerTick, "27:59"},
      {1181 * FramesPerTick, "09:59"}, {1593 * FramesPerTick, "03:01"}, {1594 * FramesPerTick, "02:59"},
      {1769 * FramesPerTick, "00:02"}, {TimeOutTick * FramesPerTick - 1, "00:02"},
  };
  AppScript s;
  ExamRoad road(s);
  road.throughOpening();
  road.chooseMathematics();
  road.openTerm(mathTerm1());
  const long started = s.framesRun();  // the countdown started on this frame
  road.waitForPage();
  road.answer(1);
  std::vector<Checkpoint> at;
  for (const auto& sample : samples) {
    // The page wait and the answer took frames of their own, so each step is worked out from the
    // start frame and no drift adds up.
    s.frames(static_cast<int>(started + sample.frames - s.framesRun()));
    at.push_back(s.dump());
  }
  s.frames(static_cast<int>(started + TimeOutTick * FramesPerTick - s.framesRun()));
  Checkpoint timedOut = s.dump();
  Checkpoint store = s.store();
  road.openRow(1);
  Checkpoint review = s.dump();
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  for (std::size_t i = 0; i < std::size(samples); ++i) {
    ScreenView screen(out.at(at[i]));
    EXPECT_EQ(screen.examFrame(), 2) << samples[i].frames << " frames in";
    EXPECT_EQ(screen.examText("TimeExam/timerDisplay"), samples[i].display) << samples[i].frames << " frames in";
    // Holds the formula against the table, as the other test relies on the formula alone. The
    // division drops a begun tick, so 1,770 ticks less one frame counts as 1,769.
    EXPECT_EQ(samples[i].display, displayAtTick(static_cast<int>(samples[i].frames / FramesPerTick)));
  }
  // linesBefore gives the lines since the checkpoint before it, here the stretch between the last
  // two samples.
  EXPECT_TRUE(out.linesBefore(at.back()).empty()) << "no results before the time-out";

  const auto& draw = drawFor(mathTerm1(), Seed);
  Json expected = Json::object();
  recordAnswer(expected, questionNumber(draw[0]), 1);
  expected["varQEnd"] = 1;
  EXPECT_EQ(out.at(store), expected) << "the time-out marks the store finished";
  expectResultsMatchStore(ScreenView(out.at(timedOut)), out.linesBefore(timedOut), out.at(store), draw,
                          mathTerm1().poolSize);
  EXPECT_EQ(ScreenView(out.at(timedOut)).examFrameOf("Q_1"), 1) << "the marks show after a time-out";
  EXPECT_EQ(ScreenView(out.at(review)).page("mc1").optionState(1), 3) << "an answered question opens in review";
}

TEST_F(ExamTimerTest, AnExamLeftByBackNeverTimesOut) {
  AppScript s;
  ExamRoad road(s);
  road.throughOpening();
  road.chooseMathematics();
  road.openTerm(mathTerm1());
  const long abandoned = s.framesRun();
  s.frames(10 * FramesPerTick);
  road.examBack();
  road.openTerm(mathTerm1());
  // The second exam starts at least 10 ticks after the first, so when the first would be at tick
  // 1,771 this one is at 1,761 at most and its own time-out is still ahead.
  const long second = s.framesRun();
  road.waitForPage();
  road.answer(1);
  // Past the moment the first exam would have timed out.
  s.frames(static_cast<int>(abandoned + (TimeOutTick + 1) * FramesPerTick - s.framesRun()));
  Checkpoint store = s.store();
  Checkpoint screen = s.dump();
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  EXPECT_FALSE(out.at(store).contains("varQEnd")) << out.at(store);
  EXPECT_EQ(out.at(store).size(), 2u) << "the answer of the exam on screen, nothing else: " << out.at(store);
  ScreenView shown(out.at(screen));
  EXPECT_EQ(shown.examFrame(), 2) << "the exam on screen goes on";
  const int ticks = static_cast<int>((s.framesRun() - second) / FramesPerTick);
  EXPECT_EQ(shown.examText("TimeExam/timerDisplay"), displayAtTick(ticks));
}

}  // namespace
}  // namespace lumora::e2e
