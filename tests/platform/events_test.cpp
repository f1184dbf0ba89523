/*
 * Checks event dispatch through the runtime's own entry points: touches, frame ticks, the back
 * key, activation and permission answers. Each test builds a fresh TestRuntime, attaches listeners
 * under a key made of an owner pointer and a name, drives an input and compares what ran, often as
 * an ordered list of strings. Touch and enter-frame events reach objects through the stage, so
 * those must be added to it first, whereas invokeListeners() calls an object's listeners directly.
 */
#include <gtest/gtest.h>

#include "platform/display_nodes.h"
#include "test_support.h"

namespace lumora {
namespace {

// The size defaults to 100 by 100, so box("top", 50, 50) covers 50 to 150 on both axes and
// overlaps a box at the origin. The name is what lets a test tell which object was hit.
std::shared_ptr<Shape> box(const char* name, double x, double y, double w = 100, double h = 100) {
  auto s = makeRect(w, h, 0);
  s->name = name;
  s->x = x;
  s->y = y;
  return s;
}

TEST(Events, TheSameKeyAttachedTwiceRunsOnce_OthersRunInOrder) {
  testing::TestRuntime t;
  auto target = box("b", 0, 0);
  std::vector<std::string> ran;
  int owner = 0;
  target->addEventListener("ping", {&owner, "first"}, [&](Event&) { ran.push_back("first"); });
  target->addEventListener("ping", {&owner, "second"}, [&](Event&) { ran.push_back("second"); });
  // Same owner and name as the first listener, so this closure is not added and the earlier one
  // keeps its place; "again" must not show up in the list.
  target->addEventListener("ping", {&owner, "first"}, [&](Event&) { ran.push_back("again"); });
  Event e("ping");
  target->invokeListeners(e);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  target->removeEventListener("ping", {&owner, "first"});
  ran.clear();
  target->invokeListeners(e);
  EXPECT_EQ(ran, (std::vector<std::string>{"second"}));
}

TEST(Events, AListenerRemovedByAnEarlierOneDoesNotRun) {
  testing::TestRuntime t;
  auto target = box("b", 0, 0);
  int ran = 0;
  // Attached first and so called first, it takes "b" away while the same dispatch is still under
  // way. The removal has to count at once: a dispatch that copied the list at its start and called
  // every entry would fail here.
  target->addEventListener("ping", {nullptr, "a"}, [&](Event&) { target->removeEventListener("ping", {nullptr, "b"}); });
  target->addEventListener("ping", {nullptr, "b"}, [&](Event&) { ++ran; });
  Event e("ping");
  target->invokeListeners(e);
  EXPECT_EQ(ran, 0);
}

TEST(Touch, TheTopmostVisibleTouchEnabledObjectIsTheTarget) {
  struct Case { bool topVisible; bool topTouchable; const char* expect; };
  for (auto c : {Case{true, true, "top"}, Case{false, true, "bottom"}, Case{true, false, "bottom"}}) {
    testing::TestRuntime t;
    auto bottom = box("bottom", 0, 0), top = box("top", 50, 50);
    top->visible = c.topVisible;
    top->touchEnabled = c.topTouchable;
    t->stage()->addChild(bottom);
    t->stage()->addChild(top);
    // The boxes overlap from 50 to 100, so (75, 75) lies inside both. The one added last wins only
    // while it is both visible and touch enabled; with either flag off the touch falls through to
    // bottom.
    auto* hit = t->touch(75, 75);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->name, c.expect);
  }
}

TEST(Touch, AHiddenContainerHidesItsChildrenFromTouches) {
  testing::TestRuntime t;
  auto holder = std::make_shared<Container>();
  holder->addChild(box("inner", 0, 0));
  holder->visible = false;
  t->stage()->addChild(holder);
  // The inner box covers (10, 10) and its own flag was not changed, yet it is passed over because
  // its parent is hidden. With nothing else there the hit is the stage itself, not null.
  EXPECT_EQ(t->touch(10, 10), t->stage().get());
}

TEST(Touch, BubblesToTheStageAndReadsListenersOnArrival) {
  testing::TestRuntime t;
  auto outer = std::make_shared<Container>();
  outer->name = "outer";
  auto button = std::make_shared<Container>();
  button->name = "button";
  // Moves the 50 by 50 face to 10 to 60 across, so the touch at (20, 20) lands on it. The listener
  // sits on button, but e.target still names face, the object that was hit.
  button->x = 10;
  button->addChild(box("face", 0, 0, 50, 50));
  outer->addChild(button);
  t->stage()->addChild(outer);
  std::vector<std::string> ran;
  button->addEventListener(events::Touch, {nullptr, "b"}, [&](Event& e) {
    ran.push_back("button:" + e.target->name);
    // attached to an ancestor while the touch is still lower down: runs when it gets there
    outer->addEventListener(events::Touch, {nullptr, "late"}, [&](Event&) { ran.push_back("outer late"); });
  });
  t->stage()->addEventListener(events::Touch, {nullptr, "s"}, [&](Event&) { ran.push_back("stage"); });
  t->touch(20, 20);
  EXPECT_EQ(ran, (std::vector<std::string>{"button:face", "outer late", "stage"}));
}

TEST(Touch, StoppingPropagationKeepsTheTouchFromHigherUp) {
  testing::TestRuntime t;
  auto b = box("b", 0, 0);
  t->stage()->addChild(b);
  bool stageRan = false;
  // The shape is the target and the stage its parent, so a stop here leaves the stage's listener
  // uncalled.
  b->addEventListener(events::Touch, {nullptr, "b"}, [](Event& e) { e.stopPropagation(); });
  t->stage()->addEventListener(events::Touch, {nullptr, "s"}, [&](Event&) { stageRan = true; });
  t->touch(5, 5);
  EXPECT_FALSE(stageRan);
}

TEST(Touch, AHandlerThatRemovesItsOwnTargetIsSafe) {
  testing::TestRuntime t;
  auto b = box("b", 0, 0);
  Shape* raw = b.get();
  t->stage()->addChild(b);
  // From here the test holds no reference of its own, so the removal inside the listener lets go
  // of the object whose closure is still running. raw must not be used after that touch.
  b.reset();
  bool stageRan = false;
  raw->addEventListener(events::Touch, {nullptr, "b"}, [&](Event&) { t->stage()->removeChild(*raw); });
  t->stage()->addEventListener(events::Touch, {nullptr, "s"}, [&](Event&) { stageRan = true; });
  t->touch(5, 5);
  EXPECT_TRUE(stageRan) << "the path is fixed when the touch starts";
  EXPECT_TRUE(t->stage()->children().empty());
}

TEST(EnterFrame, RunsEveryTickWhileAttachedAndOnlyOnStage) {
  testing::TestRuntime t;
  auto b = box("b", 0, 0);
  int ticks = 0;
  b->addEventListener(events::EnterFrame, {nullptr, "tick"}, [&](Event&) { ++ticks; });
  t->runFrames(2);
  // b has a listener but no parent yet, so the two ticks pass without a call.
  EXPECT_EQ(ticks, 0);
  t->stage()->addChild(b);
  t->runFrames(3);
  EXPECT_EQ(ticks, 3);
  b->removeEventListener(events::EnterFrame, {nullptr, "tick"});
  t->runFrames(3);
  EXPECT_EQ(ticks, 3);
}

TEST(BackKey, AListenerCancelsTheDefaultAndStopsLaterListeners) {
  testing::TestRuntime t;
  bool later = false;
  t->stage()->addEventListener(events::KeyDown, {nullptr, "swallow"}, [](Event& e) {
    // The cast relies on KeyDown events being KeyEvent objects. preventDefault() is what makes
    // keyBack() return true and keeps the exit from being requested; stopImmediatePropagation() is
    // what silences the second listener on the same stage.
    auto& k = static_cast<KeyEvent&>(e);
    if (k.key == "back") {
      e.preventDefault();
      e.stopImmediatePropagation();
    }
  });
  t->stage()->addEventListener(events::KeyDown, {nullptr, "later"}, [&](Event&) { later = true; });
  EXPECT_TRUE(t->keyBack());
  EXPECT_FALSE(later);
  EXPECT_FALSE(t->lifecycle().exitRequested());
}

TEST(BackKey, WithoutListenersTheDefaultActionEndsTheApp) {
  testing::TestRuntime t;
  // The result says whether a listener took the key: false means the default action ran.
  EXPECT_FALSE(t->keyBack());
  EXPECT_TRUE(t->lifecycle().exitRequested());
}

TEST(Lifecycle, ActivationEventsReachStageListeners) {
  testing::TestRuntime t;
  std::vector<std::string> seen;
  t->stage()->addEventListener(events::Activate, {nullptr, "a"}, [&](Event& e) { seen.push_back(e.type()); });
  t->stage()->addEventListener(events::Deactivate, {nullptr, "d"}, [&](Event& e) { seen.push_back(e.type()); });
  t->deactivate();
  t->activate();
  EXPECT_EQ(seen, (std::vector<std::string>{"deactivate", "activate"}));
}

TEST(Lifecycle, PermissionRequestsAreAnsweredOnALaterTick) {
  testing::TestRuntime t;
  FileHandle f("somefile.txt");
  int answers = 0;
  f.addEventListener(events::PermissionStatus, {nullptr, "p"}, [&](Event&) { ++answers; });
  f.requestPermission();
  f.requestPermission();
  EXPECT_EQ(answers, 0);
  // Both requests are counted at once while their answers wait for later ticks. They are not
  // merged: two requests bring two events.
  EXPECT_EQ(t->lifecycle().permissionRequests(), 2);
  t->runFrames(2);
  EXPECT_EQ(answers, 2);
  {
    // This handle dies at the end of the block with its request still open, so the ticks that
    // follow must not reach for it.
    FileHandle gone("somefile.txt");
    gone.requestPermission();
  }
  t->runFrames(2);  // the answer to a dropped handle goes nowhere
  EXPECT_EQ(answers, 2);
}

}  // namespace
}  // namespace lumora
