// Start-up, the opening, the back key, activation and deactivation, the
// storage-permission request and the shell's exit.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/subject_term.h"
#include "shell/opening_clip.h"
#include "shell_fixture.h"

namespace lumora::testing {
namespace {

using StartUp = ShellTest;

// The fixture's constructor has just started the shell, so the test finds it still on the opening.
TEST_F(StartUp, TheOpeningPlaysInVvThenMovesTheShellToMain) {
  EXPECT_EQ(shell->currentFrame(), 1);
  EXPECT_FALSE(shell->isPlaying());
  EXPECT_EQ(shell->playVideo, 0);
  EXPECT_EQ(vvFrame(), VideoClip::OpeningFrame);
  auto opening = std::dynamic_pointer_cast<OpeningClip>(shell->vv()->childByName("opening"));
  ASSERT_NE(opening, nullptr);
  std::weak_ptr<OpeningClip> gone = opening;
  // Dropped so that the weak pointer can show the opening's end.
  opening.reset();

  // The opening starts on frame 1, so 193 frames bring it to 194 and the tick after them to 195,
  // where the shell moves on.
  t->runFrames(OpeningClip::LastShownFrame - 2);
  EXPECT_EQ(shell->currentFrame(), 1) << "still on the opening one frame before its frame 195";
  t->tick();
  EXPECT_EQ(screen(), "Main");
  EXPECT_EQ(shell->currentFrame(), 2);
  EXPECT_FALSE(shell->isPlaying());
  EXPECT_EQ(vvFrame(), VideoClip::Idle);
  EXPECT_TRUE(gone.expired()) << "the opening is taken off once Main shows";
}

TEST_F(StartUp, TheOpeningSoundPlaysAndMainStopsIt) {
  t->tick();
  EXPECT_EQ(sounds().playing, (std::vector<std::string>{"opening"}));
  // One frame has already run, so this goes a frame past the opening's end; the shell is stopped
  // on Main, so it stays there.
  finishOpening();
  EXPECT_TRUE(sounds().playing.empty());
}

// The back key on each kind of screen: swallowed, nothing moves, and no
// listener attached after the shell's hears it.
enum class Where { Opening, Main, TermMenu, Exam };

class BackKey : public ShellTest, public ::testing::WithParamInterface<Where> {
 protected:
  // Needs a freshly started shell: for Opening there is nothing to do, as the constructor leaves
  // the shell there, and the other places are reached from Main.
  void reach(Where w) {
    if (w == Where::Opening) return;
    finishOpening();
    if (w == Where::TermMenu) touch("Scienc");
    if (w == Where::Exam) enterTerm(allSubjectTerms()[5]);
  }
};

TEST_P(BackKey, IsSwallowedAndLaterListenersNeverHearIt) {
  reach(GetParam());
  if (GetParam() == Where::Exam) {
    ASSERT_NE(exam(), nullptr);
  }
  std::string before = screen();
  int laterCalls = 0;
  // Attached after start-up, so it comes behind the shell's own listener and hears a key only if
  // that one lets it through.
  t->stage()->addEventListener(events::KeyDown, {nullptr, "later"}, [&](Event&) { ++laterCalls; });
  EXPECT_TRUE(t->keyBack()) << "the platform's default action is cancelled";
  t->runFrames(3);
  EXPECT_EQ(laterCalls, 0);
  EXPECT_EQ(screen(), before);
  EXPECT_FALSE(t->lifecycle().exitRequested());

  // Sent by hand straight to the stage's listeners, so the targets have to be set here. It also
  // proves that the later listener works, so that the zero calls above come from the swallowing.
  KeyEvent other("a");
  other.target = other.currentTarget = t->stage().get();
  t->stage()->invokeListeners(other);
  EXPECT_EQ(laterCalls, 1) << "other keys pass untouched";
  EXPECT_FALSE(other.defaultPrevented());
}

std::string whereName(const ::testing::TestParamInfo<Where>& p) {
  // Indexed by the enum's value, so the names must keep the order of Where: Where::Exam is 3 and
  // picks the fourth name.
  static const char* const names[] = {"Opening", "Main", "TermMenu", "Exam"};
  return names[static_cast<int>(p.param)];
}

INSTANTIATE_TEST_SUITE_P(Screens, BackKey, ::testing::Values(Where::Opening, Where::Main, Where::TermMenu, Where::Exam),
                         whereName);

using Permission = ShellTest;

TEST_F(Permission, NoRequestDuringTheOpeningThenOnePerTouchFromMain) {
  t->runFrames(10);
  t->touch(640, 360);
  t->touch(10, 700);
  EXPECT_EQ(permissionRequests(), 0);
  finishOpening();
  EXPECT_EQ(permissionRequests(), 0) << "showing Main asks nothing by itself";
  EXPECT_EQ(shell->F->fileName(), "somefile.txt");
  // A touch that presses no button: the request is counted, but the screen stays on Main.
  t->touch(640, 700);
  EXPECT_EQ(permissionRequests(), 1);
  t->settle();  // the answer arrives and changes nothing
  EXPECT_EQ(screen(), "Main");
  t->touch(640, 700);
  EXPECT_EQ(permissionRequests(), 2);
}

TEST_F(Permission, MainShownSeveralTimesStillAsksOncePerTouch) {
  finishOpening();
  int expected = 0;
  for (int round = 0; round < 4; ++round) {
    const FileHandle* before = shell->F.get();
    touch("Mathematics");
    // Each round adds two touches, so four rounds end at 8. If each showing of Main added one more
    // asking listener, the count would run ahead of expected once Main had been shown twice.
    EXPECT_EQ(permissionRequests(), ++expected);
    touch("backk");
    EXPECT_EQ(screen(), "Main");
    EXPECT_EQ(permissionRequests(), ++expected);
    EXPECT_NE(shell->F.get(), before) << "each showing of Main makes a new handle";
  }
}

TEST_F(Permission, TouchesOnAnExamAskToo) {
  finishOpening();
  enterTerm(allSubjectTerms()[0]);
  // The two touches in enterTerm have asked already, so the page's touch is measured from this
  // count and not from zero.
  int before = permissionRequests();
  touch("examHost/page");
  EXPECT_EQ(permissionRequests(), before + 1);
}

TEST_F(Permission, TheButtonsActionRunsBeforeTheRequest) {
  finishOpening();
  auto button = shell->childByName("Mathematics");
  ASSERT_NE(button, nullptr);
  std::string screenSeen;
  // No count can be -1, so it would show that the probe never ran.
  int requestsSeen = -1;
  // Attached after the shell's handler, so it runs right after it and before the touch reaches the stage.
  button->addEventListener(events::Touch, {nullptr, "probe"}, [&](Event&) {
    screenSeen = screen();
    requestsSeen = permissionRequests();
  });
  t->touch(button->globalBounds()->x + 10, button->globalBounds()->y + 10);
  EXPECT_EQ(screenSeen, "Mathematics");
  EXPECT_EQ(requestsSeen, 0);
  EXPECT_EQ(permissionRequests(), 1);
}

using Lifecycle = ShellTest;

TEST_F(Lifecycle, DeactivationMutesAndActivationRestoresAndKeepsAwake) {
  t->tick();  // the opening's sound is playing
  t->deactivate();
  EXPECT_EQ(t->sound().volume(), 0);
  EXPECT_EQ(sounds().playing, (std::vector<std::string>{"opening"})) << "sounds go on, silently";
  EXPECT_EQ(t->lifecycle().keepAwakeRequests(), 0);
  t->activate();
  EXPECT_EQ(t->sound().volume(), 1);
  EXPECT_EQ(t->lifecycle().keepAwakeRequests(), 1);
  t->deactivate();
  EXPECT_EQ(t->lifecycle().keepAwakeRequests(), 1) << "deactivation leaves keep-awake in place";
  t->activate();
  EXPECT_EQ(t->lifecycle().keepAwakeRequests(), 2) << "each activation asks again";
}

TEST_F(Lifecycle, DeactivationDuringAnExamMutes) {
  finishOpening();
  enterTerm(allSubjectTerms()[1]);
  t->deactivate();
  EXPECT_EQ(t->sound().volume(), 0);
  // With an exam running, 30 more frames must not bring the sound back.
  t->runFrames(30);
  EXPECT_EQ(t->sound().volume(), 0);
  t->activate();
  EXPECT_EQ(t->sound().volume(), 1);
}

// The shell's exit stands on Main and on the three term menus.
class ShellExit : public ShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShellExit, EndsTheAppAndLeavesTheStoreUntouched) {
  auto store = t->stores().open("mark_Data");
  // The shell's exit has to leave these answers alone, unlike the stub exam's ExitBtn, which
  // clears mark_Data before it exits.
  store->set("varQ3", std::int64_t{2});
  store->set("varQ_3", std::int64_t{0});
  store->set("varQEnd", std::int64_t{1});
  // Has to succeed before the exit is touched, as the last check looks for the store's file.
  ASSERT_TRUE(store->flush());
  auto before = store->data();
  finishOpening();
  if (std::string(GetParam()) != "Main") touch(GetParam());
  touch("ExitBtn");
  EXPECT_TRUE(t->lifecycle().exitRequested());
  EXPECT_EQ(store->data(), before);
  EXPECT_TRUE(std::filesystem::exists(store->file()));
}

INSTANTIATE_TEST_SUITE_P(Screens, ShellExit, ::testing::Values("Main", "Mathematics", "Scienc", "SocialStudies"));

}  // namespace
}  // namespace lumora::testing
