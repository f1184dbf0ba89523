// The shell from start-up: the opening, "Main", the term menus and their
// first-menu clip, both Mathematics exams and the way back, and the back key.
#include <functional>
#include <set>

#include "device_content.h"
#include "display_query.h"
#include "exam_road.h"
#include "results_expectations.h"

namespace lumora::e2e {
namespace {

class ShellTest : public AppTest {};

// The opening starts on its frame 1 with the shell's first frame and moves one
// frame a tick; entering its frame 195 moves the shell to "Main".
TEST_F(ShellTest, TheOpeningMovesTheShellToMainAsItEntersItsFrame195) {
  AppScript s;
  // The opening is on frame 1 before the first tick, so 193 ticks bring it to frame 194, the last
  // one before the change; one more frame enters 195.
  s.frames(OpeningFrames - 2);
  Checkpoint opening = s.dump();
  s.frames(1);
  Checkpoint main = s.dump();
  AppOutput out = run(s, 1);
  ASSERT_TRUE(ranToEnd(out, s));

  ScreenView during(out.at(opening));
  EXPECT_EQ(during.shellFrame(), 1);
  EXPECT_EQ(during.videoFrame(), 2) << "vv holds the opening on its frame 2";
  EXPECT_EQ(frameOf(findAny(out.at(opening), "opening")), OpeningFrames - 1);
  ScreenView after(out.at(main));
  EXPECT_EQ(after.shellFrame(), 2);
  EXPECT_EQ(after.shellLabel(), "Main");
  EXPECT_EQ(after.videoFrame(), 1) << "the opening is taken off the screen";
  EXPECT_EQ(findAny(out.at(main), "opening"), nullptr);
  EXPECT_TRUE(out.allLines().empty()) << "the shell writes no debug lines";
}

TEST_F(ShellTest, OnlyTheFirstTermMenuAfterStartUpPlaysItsClip) {
  AppScript s;
  ExamRoad road(s);
  road.throughOpening();
  // Both visits happen in one run, because the clip depends on what was shown since start-up; the
  // video frame is 3 while it plays and 1 without it.
  road.chooseMathematics();
  Checkpoint first = s.dump();
  road.shellBack();
  Checkpoint main = s.dump();
  road.chooseMathematics();
  Checkpoint second = s.dump();
  AppOutput out = run(s, 1);
  ASSERT_TRUE(ranToEnd(out, s));

  EXPECT_EQ(ScreenView(out.at(first)).shellLabel(), "Mathematics");
  EXPECT_EQ(ScreenView(out.at(first)).videoFrame(), 3);
  EXPECT_EQ(ScreenView(out.at(main)).shellLabel(), "Main");
  EXPECT_EQ(ScreenView(out.at(main)).videoFrame(), 1);
  EXPECT_EQ(ScreenView(out.at(second)).shellLabel(), "Mathematics");
  EXPECT_EQ(ScreenView(out.at(second)).videoFrame(), 1);
}

class TermTest : public AppTest, public ::testing::WithParamInterface<MathTerm> {};

TEST_P(TermTest, TheTermButtonOpensItsExamWithADrawOfThePoolAndBackReturnsToMathematics) {
  const MathTerm& term = GetParam();
  DeviceContent(dataDir()).place(StorageRoot::First, term);
  AppScript s;
  ExamRoad road(s);
  road.throughOpening();
  road.chooseMathematics();
  // Touched directly with one frame after it, so that the dump catches the start screen; a frame
  // later the exam is already on its answer screen.
  s.touch(term.termButton).frames(1);
  Checkpoint start = s.dump();
  s.frames(1);
  Checkpoint answering = s.dump();
  road.examBack();
  Checkpoint menu = s.dump();
  AppOutput out = run(s, 1);
  ASSERT_TRUE(ranToEnd(out, s));

  ScreenView onStart(out.at(start));
  EXPECT_EQ(onStart.shellLabel(), term.termButton);
  EXPECT_EQ(onStart.examFrame(), 1) << "the exam opens on its start screen";
  EXPECT_EQ(onStart.examText("startTitle"), term.title);
  ASSERT_EQ(out.linesBefore(start).size(), 1u);
  const std::string drawLine = out.linesBefore(start)[0];
  // A set, so a question drawn twice counts once and the size falls short of 20.
  std::set<int> drawn;
  for (const auto& id : splitDraw(drawLine)) {
    int n = questionNumber(id);
    EXPECT_TRUE(n >= 1 && n <= term.poolSize) << drawLine;
    drawn.insert(n);
  }
  EXPECT_EQ(drawn.size(), 20u) << "20 distinct questions: " << drawLine;

  EXPECT_EQ(ScreenView(out.at(answering)).examFrame(), 2) << "content present: the check passes one tick later";
  ScreenView back(out.at(menu));
  EXPECT_EQ(back.shellLabel(), "Mathematics");
  EXPECT_FALSE(back.examShown());
  // The return to the term menu is its second showing in this run, so no clip plays.
  EXPECT_EQ(back.videoFrame(), 1);
}

INSTANTIATE_TEST_SUITE_P(BothTerms, TermTest, ::testing::ValuesIn(mathTerms()), termName);

// The back key on each kind of screen: nothing moves and the run goes on.
struct BackKeyCase {
  // Also the name of the test case, so it has to be unique and made of characters gtest allows in
  // a name.
  const char* screen;
  // Whether the exam content is on the device; without it an exam stays on its start screen.
  bool content;
  // Brings a fresh road to the screen; it only adds steps to the script, which are run later.
  std::function<void(ExamRoad&)> reach;
};

// gtest finds this overload through the type's namespace and prints the screen's name in place of
// the bytes of the struct.
void PrintTo(const BackKeyCase& c, std::ostream* os) { *os << c.screen; }

class BackKeyTest : public AppTest, public ::testing::WithParamInterface<BackKeyCase> {};

TEST_P(BackKeyTest, IsSwallowed) {
  const BackKeyCase& c = GetParam();
  if (c.content) DeviceContent(dataDir()).place(StorageRoot::First, mathTerm1());
  AppScript s;
  ExamRoad road(s);
  c.reach(road);
  Checkpoint before = s.dump();
  // The frame gives a reaction to the key time to show in the second dump.
  s.keyBack().frames(1);
  Checkpoint after = s.dump();
  AppOutput out = run(s, 1);
  // Also shows that the key did not end the run: the second dump has to be there.
  ASSERT_TRUE(ranToEnd(out, s));

  ScreenView b(out.at(before)), a(out.at(after));
  EXPECT_EQ(a.shellFrame(), b.shellFrame());
  EXPECT_EQ(a.shellLabel(), b.shellLabel());
  EXPECT_EQ(a.examFrame(), b.examFrame());
  // Only the lines since the first dump, so what the way to the screen wrote does not count.
  EXPECT_TRUE(out.linesBefore(after).empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryScreen, BackKeyTest,
    ::testing::Values(
        BackKeyCase{"Opening", false, [](ExamRoad& r) { r.script().frames(100); }},
        BackKeyCase{"Main", false, [](ExamRoad& r) { r.throughOpening(); }},
        BackKeyCase{"TermMenu", false,
                    [](ExamRoad& r) {
                      r.throughOpening();
                      r.chooseMathematics();
                    }},
        BackKeyCase{"StartScreen", false,
                    [](ExamRoad& r) {
                      r.throughOpening();
                      r.chooseMathematics();
                      // No content was placed for this case, so two more frames still leave the
                      // exam on its start screen.
                      r.openTerm(mathTerm1());
                      r.script().frames(2);
                    }},
        BackKeyCase{"AnswerScreen", true, [](ExamRoad& r) { r.toAnswerScreen(mathTerm1()); }},
        BackKeyCase{"ResultsScreen", true,
                    [](ExamRoad& r) {
                      r.toAnswerScreen(mathTerm1());
                      r.finish();
                    }},
        BackKeyCase{"ReviewScreen", true,
                    [](ExamRoad& r) {
                      r.toAnswerScreen(mathTerm1());
                      r.finish();
                      // Nothing was answered on the way, so row 1 opens on the review screen as a
                      // question that can still be answered.
                      r.openRow(1);
                    }}),
    [](const ::testing::TestParamInfo<BackKeyCase>& p) { return std::string(p.param.screen); });

}  // namespace
}  // namespace lumora::e2e
