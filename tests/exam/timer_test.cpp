/*
 * Runs the exam's countdown in simulated time and checks its display, its bar and what happens
 * when it runs out. The count steps once per 24 frames and ends the exam on step 1770, moving it
 * from frame 2 to frame 3, while the bar shrinks on every frame independently of the count. The
 * last tests drop the exam midway and check that nothing reaches the shared store afterwards.
 */
#include <gtest/gtest.h>

#include "exam_fixture.h"

namespace lumora {
namespace {

// Must match the runtime's frame rate, or seconds() would no longer advance the count by one step
// per second.
constexpr int Fps = 24;

class Countdown : public ::testing::Test, public testing::ExamFixture {
 protected:
  std::string display(const ExamTimer& timer) const { return timer.timerDisplay()->text; }
  void seconds(int s) { t->runFrames(s * Fps); }
};

struct TickRow {
  int tick;
  const char* display;
};

// A displayed minute lasts 59 ticks, as :00 is skipped, so 30 minutes take 30 * 59 = 1770. Tick 60
// gives 29 - 59 / 59 = 28 and 59 - 59 % 59 = 59, shown as 28:59.
const TickRow kTickTable[] = {
    {0, "30:00"},    {1, "29:59"},    {59, "29:01"},   {60, "28:59"},   {118, "28:01"}, {119, "27:59"},
    {1181, "09:59"}, {1593, "03:01"}, {1594, "02:59"}, {1769, "00:02"}, {1770, "00:00"},
};

TEST_F(Countdown, TheDisplayFollowsTheTickTableAndTimesOutAtTick1770) {
  begin();
  const std::uint64_t started = t->tickCount();
  auto timer = this->timer();  // held so that its display can be read after the time-out
  ASSERT_NE(timer, nullptr);
  // Entry 0 is the display before the first tick, which makes the index equal to the tick number.
  std::vector<std::string> shown{display(*timer)};
  for (int tick = 1; tick <= 1769; ++tick) {
    seconds(1);
    shown.push_back(display(*timer));
    ASSERT_EQ(exam->currentFrame(), 2) << "still answering at tick " << tick;
  }
  // Stopping one frame short and then ticking once pins the time-out to its exact frame.
  t->runFrames(Fps - 1);
  EXPECT_EQ(exam->currentFrame(), 2);
  t->tick();
  EXPECT_EQ(exam->currentFrame(), 3) << "the time-out shows the results";
  EXPECT_EQ(t->tickCount() - started, 1770u * Fps) << "1,770 simulated seconds after the start";
  shown.push_back(display(*timer));
  for (const auto& row : kTickTable) EXPECT_EQ(shown[static_cast<std::size_t>(row.tick)], row.display) << "tick " << row.tick;
  // Tick 1770 is left out because the formula would give 00:01 there, while the display reads
  // 00:00.
  for (int tick = 1; tick <= 1769; ++tick) {
    int mins = 29 - (tick - 1) / 59, secs = 59 - (tick - 1) % 59;
    ASSERT_EQ(shown[static_cast<std::size_t>(tick)], ExamTimer::prependZero(mins) + ":" + ExamTimer::prependZero(secs))
        << "tick " << tick;
    ASSERT_NE(shown[static_cast<std::size_t>(tick)].substr(3), "00") << "no :00 while the count runs, tick " << tick;
  }
  seconds(10);
  EXPECT_EQ(display(*timer), "00:00") << "tick 1,770 is the last";
  EXPECT_EQ(exam->countdownMinutes(), 0);
  // The counter stays at 1 although the display shows 00:00.
  EXPECT_EQ(exam->countdownSeconds(), 1);
}

TEST_F(Countdown, TheTimeOutFinishesTheExamAsTheFinishButtonDoes) {
  begin();
  t->tick();
  answer(2);  // slot 1 answered wrongly
  seconds(1769);
  ASSERT_EQ(exam->currentFrame(), 2);
  EXPECT_FALSE(store()->has(ExamEndKey));
  t.lines.clear();
  seconds(1);
  ASSERT_EQ(exam->currentFrame(), 3);
  EXPECT_EQ(store()->getInt(ExamEndKey), 1);
  EXPECT_TRUE(exam->finished());
  // Twenty MarkQ lines come first, then one with the first drawn question's id.
  ASSERT_EQ(t.lines.size(), 21u) << "the row marks were drawn, so cont was 1 before the results ran";
  EXPECT_EQ(t.lines[20], exam->drawn()[0]);
  EXPECT_EQ(clip("Q_1")->currentFrame(), 2);
  touch("go1");
  t->tick();
  ASSERT_NE(reviewPage(), nullptr);
  EXPECT_TRUE(reviewPage()->reviewMode) << "an answered question opens in review after a time-out";
}

// A clip that records the tick on which it was played from frame 2.
struct WarningProbe : Clip {
  WarningProbe() : Clip(3) {
    // Without this stop the clip would play on into frame 2 and record a tick nobody asked for.
    timeline().script(1, [this] { stop(); });
    timeline().script(2, [this] {
      stop();
      playedAt.push_back(Runtime::current().tickCount());
    });
  }
  // A list rather than a single value, so that a second play would show up in its size.
  std::vector<std::uint64_t> playedAt;
};

TEST_F(Countdown, TheWarningAt0301PlaysSoundWrongWhenTheExamHasOne) {
  begin();
  auto probe = std::make_shared<WarningProbe>();
  probe->name = "SoundWrong";
  exam->addChild(probe);
  probe->start();
  const std::uint64_t start = t->tickCount();
  // Runs one tick past the warning at 1593, far enough to see it repeated on the next one.
  seconds(1594);
  ASSERT_EQ(probe->playedAt.size(), 1u);
  EXPECT_EQ(probe->playedAt[0], start + 1593u * Fps);
}

TEST_F(Countdown, WithoutSoundWrongTheWarningTickGoesOn) {
  begin();
  auto timer = this->timer();
  seconds(1593);
  EXPECT_EQ(display(*timer), "03:01");
  seconds(1);
  EXPECT_EQ(display(*timer), "02:59");
}

TEST_F(Countdown, TheBarShrinksByFramesFromFull) {
  begin();  // the tick that began the exam drew the first frame
  auto timer = this->timer();
  auto bar = timer->bar_mc();
  EXPECT_DOUBLE_EQ(bar->scaleX, 1.0);
  t->runFrames(100);
  // Each frame takes 41 off 1,800,000, so 100 frames leave 1,795,900. At the time-out, 42,480
  // frames in, about 3 per cent of the bar is still there.
  EXPECT_DOUBLE_EQ(bar->scaleX, (1800000.0 - 41.0 * 100) / 1800000.0);
  EXPECT_DOUBLE_EQ(timer->percentHP, bar->scaleX);
  EXPECT_GT(timer->indexOf(*bar), timer->indexOf(*timer->childByName("track"))) << "the bar is drawn over its track";
}

TEST_F(Countdown, AnEmptyBarStaysEmptyAndNeverGoesNegative) {
  begin();
  auto timer = this->timer();
  auto bar = timer->bar_mc();
  // The bar is drawn before the 41 is taken off: the first tick draws 41 and leaves 0, the second
  // draws 0 and leaves -41, and later ticks change neither.
  timer->currentHP = 41;
  t->tick();
  EXPECT_DOUBLE_EQ(bar->scaleX, 41.0 / 1800000.0);
  for (int k = 0; k < 5; ++k) {
    t->tick();
    EXPECT_EQ(bar->scaleX, 0.0);
    EXPECT_EQ(timer->currentHP, -41);
  }
}

TEST_F(Countdown, FinshedStopsTheBarButNotTheCount) {
  begin();
  auto timer = this->timer();
  t->runFrames(10);
  Event touch(events::Touch);
  timer->Finshed(touch);
  double drawn = timer->bar_mc()->scaleX;
  seconds(2);
  EXPECT_EQ(timer->bar_mc()->scaleX, drawn);
  // 10 + 48 frames hold two whole steps of 24, hence 29:58.
  EXPECT_EQ(display(*timer), "29:58");
}

TEST_F(Countdown, ARepeatedAttemptStartsAgainFrom3000WithAFullBar) {
  begin();
  seconds(5);
  touch("btn_ex");
  touch("rep");
  t->tick();
  ASSERT_EQ(exam->currentFrame(), 2);
  auto timer = this->timer();
  EXPECT_EQ(display(*timer), "30:00");
  EXPECT_EQ(exam->countdownMinutes(), 30);
  // The pair starts at 30 and 60 while the display reads 30:00; the first step brings both to
  // 29:59.
  EXPECT_EQ(exam->countdownSeconds(), 60);
  EXPECT_DOUBLE_EQ(timer->bar_mc()->scaleX, 1.0);
  seconds(1);
  EXPECT_EQ(display(*timer), "29:59");
}

TEST(PrependZero, TwoDigitsEachHalf) {
  const std::pair<int, const char*> cases[] = {{0, "00"}, {1, "01"}, {9, "09"}, {10, "10"}, {29, "29"}, {59, "59"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(ExamTimer::prependZero(n), text);
}

// An exam that the shell leaves goes with its host: its countdown must never
// reach the store that the next exam shares.
TEST_F(Countdown, AnUnloadedExamNeverTimesOut) {
  begin();
  seconds(60);
  std::weak_ptr<ExamTimeline> gone = exam;
  // The fixture's own reference has to go first, or the exam would outlive the unload.
  exam.reset();
  host->unload();
  EXPECT_TRUE(gone.expired());
  // Well past the 1770 seconds after which a countdown still running would have stored the end
  // key.
  seconds(1800);
  EXPECT_FALSE(store()->has(ExamEndKey));
}

TEST_F(Countdown, AnExamDroppedWithItsHostNeverTimesOut) {
  begin();
  // As the exam host does: the module's main clip moves out of the loader into the host.
  auto termHost = std::make_shared<Container>();
  t->stage()->addChild(termHost);
  termHost->addChild(host->content());
  std::weak_ptr<ExamTimeline> gone = exam;
  exam.reset();
  seconds(60);
  // Both steps are needed: the stage and termHost each hold the host, and with it the exam.
  t->stage()->removeChild(*termHost);
  termHost.reset();
  EXPECT_TRUE(gone.expired());
  seconds(1800);
  EXPECT_FALSE(store()->has(ExamEndKey));
}

}  // namespace
}  // namespace lumora
