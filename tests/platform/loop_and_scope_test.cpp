/*
 * Pins down the timing and order of the frame loop and the lifetime rules of Scope, which ties
 * timers, posted work, listeners and cancel closures to one owner. The loop tests drive a
 * TestRuntime tick by tick and record when callbacks ran; time passes with the ticks, or by moving
 * HandClock before one. The scope tests cancel or destroy a scope, then check that its timers,
 * work and listeners are silent and that its cancel closures have run.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/clip.h"
#include "platform/module_loader.h"
#include "test_support.h"

namespace lumora {
namespace {

TEST(FrameLoop, IntervalOfOneSecondFiresEveryTwentyFourTicks) {
  testing::TestRuntime t;
  std::vector<std::uint64_t> firedAt;
  t->appScope().setInterval(1000, [&] { firedAt.push_back(t->tickCount()); });
  // At 24 ticks a second, 1000 ms falls due on ticks 24, 48 and 72. The 73rd tick shows that no
  // extra call follows straight after.
  t->runFrames(73);
  EXPECT_EQ(firedAt, (std::vector<std::uint64_t>{24, 48, 72}));
}

TEST(FrameLoop, ATimerCanClearItself) {
  testing::TestRuntime t;
  int fired = 0, id = 0;
  // id is captured by reference because setInterval() returns it only after the closure is made.
  // The 48 ticks below are two seconds, time for many more calls if clearing from inside did not
  // take.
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
    // Posted while the queue is being run, so it waits for the next tick; that is why the first
    // tick gives 1, 2 and not 1, 2, 3. Work that posts itself again therefore cannot hold up a
    // tick.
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
  // At one frame a second a tick spans 1000 ms, so the interval falls due on the very first tick
  // and all four steps meet in it. They are registered in another order than the expected one, so
  // the result cannot come from that.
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

// A real clock the test moves by hand, to stall the loop without waiting.
struct HandClock {
  std::chrono::steady_clock::time_point now{};
  RuntimeConfig config() {
    RuntimeConfig c;
    c.realClock = true;
    // The closure reads now through this, so the HandClock must stay where it is and outlive the
    // runtime built from config().
    c.readClock = [this] { return now; };
    return c;
  }
  void advanceMs(int ms) { now += std::chrono::milliseconds(ms); }
};

TEST(FrameLoop, AfterAStallATimerFiresOnceThenKeepsItsPeriodFromNow) {
  HandClock clock;
  testing::TestRuntime t(clock.config());
  std::vector<std::int64_t> firedAt;
  t->appScope().setInterval(100, [&] { firedAt.push_back(t->nowMs()); });
  // Ticks at 50, 100 and 150 ms: the 100 ms timer is due only at the second.
  for (int i = 0; i < 3; ++i) {
    clock.advanceMs(50);
    t->tick();
  }
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{100}));
  clock.advanceMs(1050);  // the machine slept
  t->tick();
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{100, 1200})) << "one call for the whole stall";
  // The period now counts from the late call at 1200, so 1299 is too early and 1300 is due. The
  // calls missed during the stall are not made up.
  clock.advanceMs(99);
  t->tick();
  clock.advanceMs(1);
  t->tick();
  EXPECT_EQ(firedAt, (std::vector<std::int64_t>{100, 1200, 1300}));
}

// busy() holds while pending is above zero and each wait() lowers it by one, so with pending at 5
// settle() has to wait five times before it can return true.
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
  // p is declared after t and so destroyed first; the runtime must let go of the raw pointer
  // before that.
  t->removePoller(&p);
}

TEST(Scope, CancellingEndsTimersWorkAndOutsideListeners) {
  testing::TestRuntime t;
  Scope s;
  int timer = 0, work = 0, stageTouches = 0;
  s.setInterval(100, [&] { ++timer; });
  s.post([&] { ++work; });
  // The stage outlives s, so cancel() has to take this listener off the stage itself. The
  // hasEventListener() check at the end shows that it is gone and not merely silent.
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

TEST(Scope, ARegistrationReleasedOrDroppedNeverRuns) {
  Scope s;
  std::vector<std::string> ran;
  // The Registration is a handle on the closure: release() or leaving the block withdraws it,
  // while a move hands it over. Of these three, only "kept" is left to run, held by moved.
  auto kept = s.registerCancel([&] { ran.push_back("kept"); });
  auto released = s.registerCancel([&] { ran.push_back("released"); });
  { auto dropped = s.registerCancel([&] { ran.push_back("dropped"); }); }
  released.release();
  auto moved = std::move(kept);
  EXPECT_EQ(s.registrations(), 1u);
  s.cancel();
  EXPECT_EQ(ran, std::vector<std::string>{"kept"});
  EXPECT_EQ(s.registrations(), 0u);
  auto late = s.registerCancel([&] { ran.push_back("late"); });
  EXPECT_EQ(ran, (std::vector<std::string>{"kept", "late"})) << "an ended scope runs it at once";
}

TEST(Scope, AClosureCanReleaseOnesStillWaiting) {
  Scope s;
  int second = 0;
  Scope::Registration later;
  // Releases a closure that the same cancel() has yet to reach. The test passes only if first runs
  // before later and the released one is then skipped.
  auto first = s.registerCancel([&] { later.release(); });
  later = s.registerCancel([&] { ++second; });
  s.cancel();
  EXPECT_EQ(second, 0);
}

TEST(Scope, AChildEndsWithItsParentAndLeavesNothingWhenItEndsFirst) {
  Scope parent;
  int ended = 0;
  for (int i = 0; i < 1000; ++i) {
    Scope::Registration work;  // outlives the request, so the request's end runs it
    auto request = parent.child();
    work = request->registerCancel([&] { ++ended; });
    // Stays at 1 through all 1000 rounds: a child that ends takes its entry off the parent, so a
    // long-lived parent does not grow.
    EXPECT_EQ(parent.registrations(), 1u);
  }
  EXPECT_EQ(ended, 1000);
  EXPECT_EQ(parent.registrations(), 0u);
  auto running = parent.child();
  bool stopped = false;
  auto work = running->registerCancel([&] { stopped = true; });
  parent.cancel();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(running->alive());
  EXPECT_FALSE(parent.child()->alive()) << "a child of an ended scope starts ended";
}

TEST(Scope, ListeningAgainOrOnATargetThatWentRegistersNothingMore) {
  testing::TestRuntime t;
  Scope s;
  int touches = 0;
  for (int i = 0; i < 1000; ++i)
    s.listen(*t->stage(), events::Touch, {&s, "touch"}, [&](Event&) { ++touches; });
  // The same target, type and key is not recorded again, so 1000 calls leave one entry.
  EXPECT_EQ(s.registrations(), 1u);
  for (int i = 0; i < 1000; ++i) {
    // Dies at the end of each round while s lives on. At most one entry for such a target may
    // remain beside the stage's, and the cancel() below must not reach for a dead one.
    EventDispatcher passing;
    s.listen(passing, events::Status, {&s, "status"}, [](Event&) {});
  }
  EXPECT_LE(s.registrations(), 2u) << "targets that are gone are forgotten";
  t->touch(1, 1);
  EXPECT_EQ(touches, 1);
  s.cancel();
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
  // inner has no scope of its own and gets the one of root, its parent; that is why its timer ends
  // when root is destroyed.
  EXPECT_EQ(&inner->scope(), root->ownScope());
  t->runFrames(24);
  EXPECT_EQ(ticks, 1);
  // Both local references go first, so that emptying holder can destroy root. The 96 ticks after
  // that are four seconds, enough for four more calls if the timer were still alive.
  root.reset();
  inner.reset();
  holder->removeAllChildren();
  t->runFrames(96);
  EXPECT_EQ(ticks, 1);
}

}  // namespace
}  // namespace lumora
