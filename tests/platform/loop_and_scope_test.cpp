#include <gtest/gtest.h>

#include "platform/clip.h"
#include "platform/module_loader.h"
#include "test_support.h"

namespace lumora {
namespace {

TEST(FrameLoop, IntervalOfOneSecondFiresEveryTwentyFourTicks) {
  testing::TestRuntime t;
  std::vector<std::uint64_t> firedAt;
  t->appScope().setInterval(1000, [&] { firedAt.push_back(t->tickCount()); });
  t->runFrames(73);
  EXPECT_EQ(firedAt, (std::vector<std::uint64_t>{24, 48, 72}));
}

TEST(FrameLoop, ATimerCanClearItself) {
  testing::TestRuntime t;
  int fired = 0, id = 0;
  id = t->appScope().setInterval(100, [&] {
    ++fired;
    t->appScope().clearInterval(id);
  });
  t->runFrames(48);
  EXPECT_EQ(fired, 1);
}

TEST(FrameLoop, PostedWorkRunsOnALaterTickInOrder) {
  testing::TestRuntime t;
  std::vector<int> ran;
  t->appScope().post([&] {
    ran.push_back(1);
    t->appScope().post([&] { ran.push_back(3); });
  });
  t->appScope().post([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());
  t->tick();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  t->tick();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(FrameLoop, TickOrderIsTimersClipsEnterFrameThenWork) {
  RuntimeConfig slow;
  slow.fps = 1;
  testing::TestRuntime t(slow);
  std::vector<std::string> order;
  auto clip = std::make_shared<Clip>(2);
  clip->timeline().script(2, [&] { order.push_back("clip"); });
  t->stage()->addChild(clip);
  clip->start();
  clip->addEventListener(events::EnterFrame, {nullptr, "e"}, [&](Event&) { order.push_back("enterFrame"); });
  t->appScope().post([&] { order.push_back("work"); });
  t->appScope().setInterval(1000, [&] { order.push_back("timer"); });
  t->tick();
  EXPECT_EQ(order, (std::vector<std::string>{"timer", "clip", "enterFrame", "work"}));
}

struct CountingPoller : IoPoller {
  void poll() override { ++polls; }
  bool busy() const override { return pending > 0; }
  void wait(int) override { --pending; }
  int polls = 0;
  int pending = 0;
};

TEST(FrameLoop, PollersAreCalledEachTickAndSettleWaitsForThem) {
  testing::TestRuntime t;
  CountingPoller p;
  t->addPoller(&p);
  t->runFrames(3);
  EXPECT_EQ(p.polls, 3);
  p.pending = 5;
  EXPECT_TRUE(t->settle(1000));
  EXPECT_EQ(p.pending, 0);
  EXPECT_EQ(t->tickCount(), 3u) << "settle does not advance frames";
  t->removePoller(&p);
}

TEST(Scope, CancellingEndsTimersWorkAndOutsideListeners) {
  testing::TestRuntime t;
  Scope s;
  int timer = 0, work = 0, stageTouches = 0;
  s.setInterval(100, [&] { ++timer; });
  s.post([&] { ++work; });
  s.listen(*t->stage(), events::Touch, {&s, "touch"}, [&](Event&) { ++stageTouches; });
  t->touch(1, 1);
  EXPECT_EQ(stageTouches, 1);
  s.cancel();
  t->runFrames(48);
  t->touch(1, 1);
  EXPECT_EQ(timer, 0);
  EXPECT_EQ(work, 0);
  EXPECT_EQ(stageTouches, 1);
  EXPECT_FALSE(t->stage()->hasEventListener(events::Touch));
}

TEST(Scope, DestroyingAModuleRootEndsItsScope) {
  testing::TestRuntime t;
  auto holder = std::make_shared<Container>();
  t->stage()->addChild(holder);
  auto root = std::make_shared<Clip>();
  root->setOwnScope(std::make_shared<Scope>());
  holder->addChild(root);
  auto inner = std::make_shared<Clip>();
  root->addChild(inner);
  int ticks = 0;
  inner->scope().setInterval(1000, [&] { ++ticks; });
  EXPECT_EQ(&inner->scope(), root->ownScope());
  t->runFrames(24);
  EXPECT_EQ(ticks, 1);
  root.reset();
  inner.reset();
  holder->removeAllChildren();
  t->runFrames(96);
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace lumora
