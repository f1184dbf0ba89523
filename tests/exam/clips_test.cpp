/*
 * Runs the result clip and the two replay clips on a bare test runtime, with no exam around them.
 * The replay clips send an ancestor two or three levels up back to its frame 1, and Ancestor
 * counts how often that frame runs. Starting an Ancestor runs the frame once, so a count of 2
 * means one replay.
 */
#include <gtest/gtest.h>

#include "common/replay_clips.h"
#include "exam/result_clip.h"
#include "test_support.h"

namespace lumora {
namespace {

TEST(ResultClipTest, SilencesTheAppWhenShownAndRestsWhereItIsPut) {
  testing::TestRuntime t;
  t->sound().play("applause");
  auto rc = std::make_shared<ResultClip>(34);
  t->stage()->addChild(rc);
  rc->start();
  // The cast relies on the test runtime using the null backend, whose playing list can be
  // inspected.
  auto& backend = static_cast<NullSoundBackend&>(t->sound().backend());
  EXPECT_TRUE(backend.playing.empty());
  EXPECT_NE(rc->childByName("Success1"), nullptr);
  t->runFrames(5);
  EXPECT_EQ(rc->currentFrame(), 1);
  // Frame 35 is the last one of a clip built for 34. Even gotoAndPlay must leave the clip resting
  // on the chosen frame.
  for (int frame : {2, 35}) {
    int stops = t->sound().stopAllCount();
    rc->gotoAndPlay(frame);
    t->runFrames(3);
    EXPECT_EQ(rc->currentFrame(), frame);
    EXPECT_GT(t->sound().stopAllCount(), stops);
  }
}

// A clip that counts how often its frame 1 runs and otherwise plays on.
struct Ancestor : Clip {
  // With 200 frames, the 100 ticks after a replay can't bring the clip round to frame 1 by itself
  // and raise the count.
  Ancestor() : Clip(200) {
    timeline().script(1, [this] { ++firstFrameRuns; });
  }
  int firstFrameRuns = 0;
};

TEST(ReplayClips, GrandparentReplaysOnceAfter61FramesAndRests) {
  testing::TestRuntime t;
  auto grand = std::make_shared<Ancestor>();
  auto parent = std::make_shared<Container>();
  t->stage()->addChild(grand);
  grand->start();
  grand->gotoAndStop(150);
  grand->addChild(parent);
  auto replay = std::make_shared<ReplayGrandparent>();
  parent->addChild(replay);
  replay->start();
  // start stands on frame 1, so 59 ticks reach frame 60, one short of the replay.
  t->runFrames(59);
  EXPECT_EQ(grand->currentFrame(), 150);
  t->tick();  // frame 61
  EXPECT_EQ(replay->currentFrame(), 61);
  EXPECT_FALSE(replay->isPlaying());
  EXPECT_EQ(grand->firstFrameRuns, 2);
  EXPECT_TRUE(grand->isPlaying());
  t->runFrames(100);
  EXPECT_EQ(grand->firstFrameRuns, 2) << "it rests on its frame 61";
}

TEST(ReplayClips, GreatGrandparentAsksAgainOnEveryPass) {
  testing::TestRuntime t;
  auto great = std::make_shared<Ancestor>();
  t->stage()->addChild(great);
  great->start();
  great->stop();
  auto grand = std::make_shared<Container>();
  auto parent = std::make_shared<Container>();
  great->addChild(grand);
  grand->addChild(parent);
  auto replay = std::make_shared<ReplayGreatGrandparent>();
  parent->addChild(replay);
  replay->start();
  t->runFrames(24);
  EXPECT_EQ(great->firstFrameRuns, 2);
  t->runFrames(25);
  EXPECT_EQ(great->firstFrameRuns, 3);
  EXPECT_TRUE(replay->isPlaying());
}

TEST(ReplayClips, NoClipAtTheLevelReplaysNothing) {
  testing::TestRuntime t;
  auto holder = std::make_shared<Container>();
  t->stage()->addChild(holder);
  auto replay = std::make_shared<ReplayGrandparent>();
  holder->addChild(replay);  // two levels up is the stage, which has no frames
  replay->start();
  t->runFrames(70);
  EXPECT_EQ(replay->currentFrame(), 61);
  EXPECT_FALSE(replay->isPlaying());
  // This clip has no parent, so the walk three levels up finds no ancestor to replay.
  auto lone = std::make_shared<ReplayGreatGrandparent>();
  lone->start();
  EXPECT_FALSE(replayAncestor(*lone, 3));
}

}  // namespace
}  // namespace lumora
