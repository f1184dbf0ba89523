// Where the two replay clips stand, and what each one replays there: the
// ReplayGrandparent on prog's last frame replays the downloader (see the
// download run tests); the ReplayGreatGrandparent in the results star's
// twinkle replays the twinkle alone.
#include <gtest/gtest.h>

#include "download/content_downloader.h"
#include "exam/result_clip.h"
#include "exam/star_twinkle.h"
#include "exam_stand_in.h"
#include "test_support.h"

namespace lumora {
namespace {

TEST(ReplayPlacement, TheGrandparentStandsOnProgsLastFrameTwoLevelsBelowTheDownloader) {
  testing::TestRuntime t;
  auto exam = testing::showStandIn(t, allSubjectTerms()[0]);
  t->runFrames(2);
  auto d = exam->downloader();
  auto prog = d->prog();
  EXPECT_EQ(prog->childByName("replay"), nullptr) << "not before every file is counted";
  for (std::size_t k = 0; k + 1 < d->slots().size(); ++k) d->stepProg();
  EXPECT_EQ(prog->childByName("replay"), nullptr);
  d->stepProg();
  auto replay = std::dynamic_pointer_cast<ReplayGrandparent>(prog->childByName("replay"));
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->parent()->parent(), d.get());
}

TEST(ReplayPlacement, TheGreatGrandparentReplaysTheResultsTwinkleAndNothingAboveIt) {
  testing::TestRuntime t;
  auto results = std::make_shared<ResultClip>(34);
  t->stage()->addChild(results);
  results->start();
  ASSERT_EQ(results->childByName("Success1")->parent(), results.get());
  std::shared_ptr<StarTwinkle> found;
  forEachInTree(*results, [&](DisplayObject& o) {
    if (!found && dynamic_cast<StarTwinkle*>(&o)) found = std::static_pointer_cast<StarTwinkle>(o.shared_from_this());
  });
  ASSERT_NE(found, nullptr);
  std::shared_ptr<ReplayGreatGrandparent> replay;
  forEachInTree(*found, [&](DisplayObject& o) {
    if (!replay && dynamic_cast<ReplayGreatGrandparent*>(&o))
      replay = std::static_pointer_cast<ReplayGreatGrandparent>(o.shared_from_this());
  });
  ASSERT_NE(replay, nullptr);
  EXPECT_EQ(replay->parent()->parent()->parent(), found.get()) << "three levels up is the twinkle";

  // A sound started after the results are shown keeps playing: the replay
  // never restarts the results clip, whose frames stop all sound.
  t->sound().play("cheer");
  const int stops = t->sound().stopAllCount();
  t->runFrames(3 * ReplayGreatGrandparent::ReplayFrame);
  EXPECT_EQ(t->sound().stopAllCount(), stops);
  EXPECT_EQ(results->currentFrame(), 1);
  // Each time the replay clip enters its frame 25, the twinkle is back on its frame 1.
  for (int pass = 0; pass < 2; ++pass) {
    int guard = 0;
    do t->tick();
    while (replay->currentFrame() != ReplayGreatGrandparent::ReplayFrame && ++guard < 100);
    EXPECT_EQ(found->currentFrame(), 1);
    EXPECT_TRUE(found->isPlaying());
  }
}

}  // namespace
}  // namespace lumora
