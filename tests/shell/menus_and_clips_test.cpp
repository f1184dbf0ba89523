// The subject menu, the term menus, vv and its clips.
#include <gtest/gtest.h>

#include "common/subject_term.h"
#include "shell/one_shot_clip.h"
#include "shell_fixture.h"

namespace lumora::testing {
namespace {

class Menus : public ShellTest {
 protected:
  void SetUp() override { finishOpening(); }
  // Needs vv on the screen, so it is for Main and the term menus: on a term frame shell->vv() is
  // null. The result owns the clip, so release it before checking that the clip is gone.
  std::shared_ptr<OneShotClip> showing() const {
    for (const auto& c : shell->vv()->children())
      if (auto o = std::dynamic_pointer_cast<OneShotClip>(c)) return o;
    return nullptr;
  }
};

TEST_F(Menus, OnlyTheFirstTermMenuPlaysTheFirstTermMenuClip) {
  touch("Mathematics");
  EXPECT_EQ(screen(), "Mathematics");
  EXPECT_EQ(vvFrame(), VideoClip::FirstTermMenuFrame);
  ASSERT_NE(showing(), nullptr);
  EXPECT_EQ(showing()->content().heading, "Mathematics");
  EXPECT_EQ(shell->playVideo, 1);

  // Leaving the menu has to cut the clip off: back on Main, vv is idle although the clip has not
  // run to its end.
  touch("backk");
  EXPECT_EQ(vvFrame(), VideoClip::Idle);
  touch("Mathematics");
  EXPECT_EQ(vvFrame(), VideoClip::Idle) << "the same subject again";
  touch("backk");
  touch("SocialStudies");
  EXPECT_EQ(vvFrame(), VideoClip::Idle) << "another subject";
  // Three entries from Main so far: Mathematics twice, then SocialStudies. The return from the
  // exam below must leave the count at 3.
  EXPECT_EQ(shell->playVideo, 3);

  touch("SocialStudiesT1");
  // The exam module loads on this tick; before it, examHost has no backk to touch.
  t->tick();
  ASSERT_NE(exam(), nullptr);
  touch("examHost/backk");
  EXPECT_EQ(screen(), "SocialStudies");
  EXPECT_EQ(vvFrame(), VideoClip::Idle) << "back from an exam";
  EXPECT_EQ(shell->playVideo, 3);
}

TEST_F(Menus, ShellBackReturnsToMainAndKeepsTheCount) {
  touch("Scienc");
  touch("backk");
  EXPECT_EQ(screen(), "Main");
  EXPECT_EQ(vvFrame(), VideoClip::Idle);
  EXPECT_EQ(shell->playVideo, 1);
}

// Each sign clip, and the first-term-menu clip, plays once to its last frame
// and sends vv back to idle there.
struct OneShotCase {
  const char* menu;     // the screen to stand on, "Main" or a term menu
  const char* control;  // the sign button, or null for the first-term-menu clip
  int frame;            // vv's frame of the clip
  int length;
};

class OneShots : public Menus, public ::testing::WithParamInterface<OneShotCase> {};

TEST_P(OneShots, PlayOnceThenReturnVvToIdle) {
  const auto& c = GetParam();
  if (c.control) {
    touch("Mathematics");  // uses up the first-term-menu clip
    // The touch above has left the shell on Mathematics, so a case on Main needs one back, a case
    // on Mathematics none, and a case on another menu a back and a touch.
    if (std::string(c.menu) == "Main") touch("backk");
    else if (std::string(c.menu) != "Mathematics") {
      touch("backk");
      touch(c.menu);
    }
    touch(c.control);
  } else {
    touch(c.menu);
  }
  ASSERT_EQ(vvFrame(), c.frame);
  auto clip = showing();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->totalFrames(), c.length);
  EXPECT_EQ(clip->currentFrame(), 1) << "it plays from its start";
  std::weak_ptr<OneShotClip> gone = clip;
  // Released so that gone can expire when vv drops the clip.
  clip.reset();

  // The clip is on frame 1, so this brings it to length - 1, and the next tick to its last frame.
  // For scSign, 88 frames lead from 1 to 89, and the tick enters 90.
  t->runFrames(c.length - 2);
  EXPECT_EQ(vvFrame(), c.frame) << "still showing on its last frame but one";
  int stops = t->sound().stopAllCount();
  t->tick();
  EXPECT_EQ(vvFrame(), VideoClip::Idle);
  EXPECT_GT(t->sound().stopAllCount(), stops);
  EXPECT_TRUE(gone.expired());
  t->runFrames(300);
  EXPECT_EQ(vvFrame(), VideoClip::Idle) << "and stays idle";
}

INSTANTIATE_TEST_SUITE_P(Clips, OneShots,
                         ::testing::Values(OneShotCase{"Scienc", nullptr, 3, 225}, OneShotCase{"Main", "maSign", 4, 125},
                                           OneShotCase{"Main", "scSign", 5, 90}, OneShotCase{"Main", "ssSign", 6, 108},
                                           OneShotCase{"Mathematics", "t01Sign", 7, 115},
                                           OneShotCase{"Mathematics", "t02Sign", 8, 115}),
                         [](const auto& p) { return std::string(p.param.control ? p.param.control : "firstTermMenu"); });

TEST_F(Menus, ASignCutsOffTheClipThatPlaysAndStartsItsOwn) {
  touch("maSign");
  t->runFrames(20);
  std::weak_ptr<OneShotClip> first = showing();
  // Gives the sign something to stop: with nothing playing, the empty list below would prove
  // nothing.
  t->sound().play("clip sound");
  int stops = t->sound().stopAllCount();
  touch("ssSign");
  EXPECT_EQ(shell->vv()->currentLabel(), "SS");
  EXPECT_TRUE(first.expired());
  EXPECT_GT(t->sound().stopAllCount(), stops);
  EXPECT_TRUE(sounds().playing.empty());
  ASSERT_NE(showing(), nullptr);
  EXPECT_EQ(showing()->currentFrame(), 1);
}

TEST_F(Menus, ASignCutsOffTheFirstTermMenuClip) {
  touch("Scienc");
  // Only 50 of the clip's 225 frames have run, so it is still showing when the sign is touched.
  t->runFrames(50);
  ASSERT_EQ(vvFrame(), VideoClip::FirstTermMenuFrame);
  touch("t02Sign");
  EXPECT_EQ(shell->vv()->currentLabel(), "T02");
  EXPECT_EQ(showing()->currentFrame(), 1);
  EXPECT_EQ(showing()->content().heading, "Term 2");
}

TEST_F(Menus, TouchingTheSignOfTheClipShowingRestartsIt) {
  touch("scSign");
  t->runFrames(40);
  ASSERT_EQ(showing()->currentFrame(), 41);
  touch("scSign");
  EXPECT_EQ(shell->vv()->currentLabel(), "SC");
  EXPECT_EQ(showing()->currentFrame(), 1);
  // From frame 1, 88 frames reach 89 of 90. Had the clip gone on from frame 41, it would have
  // ended after 49.
  t->runFrames(88);
  EXPECT_EQ(shell->vv()->currentLabel(), "SC") << "the restarted clip runs its whole length";
  t->tick();
  EXPECT_EQ(vvFrame(), VideoClip::Idle);
}

// t01Sign and t02Sign do the same on all three term menus.
class TermSigns : public Menus, public ::testing::WithParamInterface<const char*> {};

TEST_P(TermSigns, PlayTheirClipsOnEveryTermMenu) {
  touch(GetParam());
  touch("t01Sign");
  EXPECT_EQ(shell->vv()->currentLabel(), "T01");
  EXPECT_EQ(showing()->content().heading, "Term 1");
  // The Term 1 clip is still running here, so this sign also has to cut off another clip.
  touch("t02Sign");
  EXPECT_EQ(shell->vv()->currentLabel(), "T02");
  EXPECT_EQ(showing()->content().heading, "Term 2");
}

INSTANTIATE_TEST_SUITE_P(Menus, TermSigns, ::testing::Values("Mathematics", "Scienc", "SocialStudies"));

// Every move to Main, a term menu or a term frame stops all sound.
TEST_F(Menus, EveryMoveStopsAllSound) {
  // Index 2 must be the term whose frame is SciencT1: only then does the loop below give the exam
  // its loading tick, without which examHost/backk is not there to touch.
  const SubjectTerm& term = allSubjectTerms()[2];
  const char* steps[] = {"Scienc", "backk", "Scienc", "SciencT1", "examHost/backk", "backk"};
  const char* screens[] = {"Scienc", "Main", "Scienc", "SciencT1", "Scienc", "Main"};
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    // A fresh sound before each step, so that each move has to stop one itself and cannot pass on
    // the silence left by the move before.
    t->sound().play("playing before " + std::string(steps[i]));
    int stops = t->sound().stopAllCount();
    touch(steps[i]);
    EXPECT_EQ(screen(), screens[i]);
    EXPECT_GT(t->sound().stopAllCount(), stops) << "after " << steps[i];
    EXPECT_TRUE(sounds().playing.empty()) << "after " << steps[i];
    if (screen() == term.termFrameLabel) t->tick();  // let the exam load
  }
}

TEST_F(Menus, TermFramesLeaveVvOffTheScreen) {
  touch("Mathematics");
  touch("MathT2");
  EXPECT_EQ(shell->vv(), nullptr);
  EXPECT_EQ(shell->childByName("shellBack"), nullptr);
  EXPECT_EQ(shell->childByName("shellExit"), nullptr);
}

}  // namespace
}  // namespace lumora::testing
