/*
 * Drives clips through their frames on a test runtime and checks the frame shown, the scripts run
 * and the placed children that exist. A test fills the timeline with scripts, labels or
 * placements, usually adds the clip to the stage, and calls start before any move. Moves then come
 * from direct calls, which run the frame's script before they return, or from runFrames, which
 * advances playing clips on the stage. Scripts append to a vector, so its contents show both which
 * ones ran and in what order.
 */
#include <gtest/gtest.h>

#include "platform/clip.h"
#include "platform/display_nodes.h"
#include "test_support.h"

namespace lumora {
namespace {

// A clip whose scripts record the frames they ran on.
struct Recorder : Clip {
  // Frames count from 1. The scripts may capture this because they are kept in the clip's own
  // timeline.
  explicit Recorder(int frames) : Clip(frames) {
    for (int f = 1; f <= frames; ++f) timeline().script(f, [this, f] { ran.push_back(f); });
  }
  std::vector<int> ran;
};

// Counts the Counted objects alive now, not those ever made, so a test can tell destruction from
// mere removal.
int instances = 0;
struct Counted : Clip {
  Counted() { ++instances; }
  ~Counted() override { --instances; }
};

TEST(Clip, GoingToAFrameRunsItsScriptInsideTheCall) {
  testing::TestRuntime t;
  auto c = std::make_shared<Recorder>(5);
  t->stage()->addChild(c);
  c->start();
  c->gotoAndStop(3);
  EXPECT_EQ(c->ran, (std::vector<int>{1, 3}));
  EXPECT_EQ(c->currentFrame(), 3);
  EXPECT_FALSE(c->isPlaying());
}

TEST(Clip, NestedMovesEndWhereTheInnerMoveWent) {
  testing::TestRuntime t;
  auto c = std::make_shared<Recorder>(5);
  // This takes the place of the recorder's own script for frame 2, which is why 2 appears only
  // once below. The inner move runs frame 4's script at once, and the outer move must not set the
  // frame back to 2 afterwards.
  c->timeline().script(2, [&] { c->ran.push_back(2); c->gotoAndStop(4); });
  t->stage()->addChild(c);
  c->start();
  c->gotoAndStop(2);
  EXPECT_EQ(c->ran, (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(c->currentFrame(), 4);
}

TEST(Clip, PlacedChildrenComeAndGoWithTheirSpan) {
  testing::TestRuntime t;
  auto c = std::make_shared<Clip>(6);
  c->timeline().place("kid", 2, 4, [] { return std::make_shared<Counted>(); });
  t->stage()->addChild(c);
  c->start();
  EXPECT_EQ(c->childByName("kid"), nullptr);
  c->gotoAndStop(2);
  auto first = c->childByName("kid");
  ASSERT_NE(first, nullptr);
  // Both ends of a span belong to it: frame 4 still shows the child and frame 5 does not.
  c->gotoAndStop(4);
  EXPECT_EQ(c->childByName("kid"), first) << "a span holding both frames keeps the instance";
  c->gotoAndStop(5);
  EXPECT_EQ(c->childByName("kid"), nullptr);
  std::weak_ptr<DisplayObject> gone = first;
  // The test's own reference has to go first, or it would keep the child alive and hide a leak.
  first.reset();
  EXPECT_TRUE(gone.expired()) << "a child whose span ended is destroyed";
  c->gotoAndStop(3);
  EXPECT_NE(c->childByName("kid"), nullptr) << "re-entering the span makes a new one";
  EXPECT_EQ(instances, 1);
}

TEST(Clip, MovingToTheShownFrameRunsItsScriptAgainAndKeepsChildren) {
  testing::TestRuntime t;
  auto c = std::make_shared<Recorder>(3);
  c->timeline().place("kid", 2, 2, [] { return makeRect(1, 1, 0); });
  t->stage()->addChild(c);
  c->start();
  c->gotoAndStop(2);
  auto kid = c->childByName("kid");
  c->gotoAndStop(2);
  EXPECT_EQ(c->ran, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(c->childByName("kid"), kid);
}

TEST(Clip, ANewlyPlacedClipStartsOnItsFrameOneBeforeTheParentScript) {
  testing::TestRuntime t;
  std::vector<std::string> order;
  auto parent = std::make_shared<Clip>(2);
  // The factory starts nothing itself; placing the clip is what starts it.
  parent->timeline().place("kid", 2, 2, [&] {
    auto k = std::make_shared<Clip>(3);
    k->timeline().script(1, [&] { order.push_back("kid 1"); });
    return k;
  });
  parent->timeline().script(2, [&] { order.push_back("parent 2"); });
  t->stage()->addChild(parent);
  parent->start();
  parent->gotoAndStop(2);
  EXPECT_EQ(order, (std::vector<std::string>{"kid 1", "parent 2"}));
  auto kid = std::dynamic_pointer_cast<Clip>(parent->childByName("kid"));
  EXPECT_EQ(kid->currentFrame(), 1);
  EXPECT_TRUE(kid->isPlaying());
}

TEST(Clip, NextAndPreviousStopAtTheEnds) {
  struct Case { int from; bool next; int expect; };
  for (auto c : {Case{5, true, 5}, Case{1, false, 1}, Case{3, true, 4}, Case{3, false, 2}}) {
    testing::TestRuntime t;
    auto clip = std::make_shared<Recorder>(5);
    t->stage()->addChild(clip);
    clip->start();
    clip->gotoAndStop(c.from);
    // Drops the scripts run on the way to the starting frame, so only the step under test is
    // recorded.
    clip->ran.clear();
    c.next ? clip->nextFrame() : clip->prevFrame();
    EXPECT_EQ(clip->currentFrame(), c.expect);
    EXPECT_EQ(clip->ran.empty(), c.expect == c.from) << "staying put runs no script";
  }
}

TEST(Clip, AnUnstoppedClipPlaysOnAndWraps) {
  testing::TestRuntime t;
  auto c = std::make_shared<Recorder>(3);
  t->stage()->addChild(c);
  c->start();
  t->runFrames(4);
  // Frame 1 ran at the start, and the four ticks add 2, 3, 1 and 2.
  EXPECT_EQ(c->ran, (std::vector<int>{1, 2, 3, 1, 2}));
  c->stop();
  t->runFrames(3);
  EXPECT_EQ(c->currentFrame(), 2);
  c->play();
  t->runFrames(1);
  EXPECT_EQ(c->currentFrame(), 3);
}

TEST(Clip, ClipsOffTheStageDoNotAdvance) {
  testing::TestRuntime t;
  auto c = std::make_shared<Recorder>(3);
  c->start();
  t->runFrames(2);
  EXPECT_EQ(c->currentFrame(), 1);
}

TEST(Clip, LabelsGoToTheirFrameAndUnknownLabelsStayPut) {
  testing::TestRuntime t;
  auto c = std::make_shared<Recorder>(8);
  c->timeline().label(4, "MA");
  c->timeline().label(6, "SC");
  t->stage()->addChild(c);
  c->start();
  c->gotoAndStop("SC");
  EXPECT_EQ(c->currentFrame(), 6);
  EXPECT_EQ(c->currentLabel(), "SC");
  c->gotoAndPlay("MA");
  EXPECT_TRUE(c->isPlaying());
  EXPECT_EQ(c->currentFrame(), 4);
  c->gotoAndStop("nowhere");
  EXPECT_EQ(c->currentFrame(), 4);
  // Only the unknown label leaves a diagnostic; the two known ones leave none.
  EXPECT_EQ(t.diags.size(), 1u);
  c->gotoAndStop(5);
  EXPECT_EQ(c->currentLabel(), "MA") << "the label in force is the latest at or before the frame";
  EXPECT_EQ(c->totalFrames(), 8);
}

TEST(Clip, AScriptThatDropsItsOwnClipDoesNotCrash) {
  testing::TestRuntime t;
  auto holder = std::make_shared<Container>();
  t->stage()->addChild(holder);
  auto c = std::make_shared<Clip>(3);
  Clip* raw = c.get();
  std::weak_ptr<Container> weakHolder = holder;
  // Holding the holder strongly would make a ring of owners, from holder to clip to script and
  // back, that is never freed.
  c->timeline().script(2, [weakHolder, raw] { weakHolder.lock()->removeChild(*raw); });
  holder->addChild(c);
  c->start();
  // Now the holder alone owns the clip, so the script on frame 2 removes its last lasting owner
  // while gotoAndStop is still running on it.
  c.reset();
  raw->gotoAndStop(2);
  EXPECT_TRUE(holder->children().empty());
}

}  // namespace
}  // namespace lumora
