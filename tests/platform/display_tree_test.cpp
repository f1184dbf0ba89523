/*
 * Builds small display trees and checks parent links, lookup, bounds, stage events and the damage
 * reported for redrawing. Containers own their children through shared pointers, while a child's
 * parent is a plain pointer that has to be cleared when the container goes. Two parameterised
 * suites carry most of the weight: one destroys a container in the middle of a tick, the other
 * changes one drawn thing and compares the damage. Damage piles up on the stage until takeDamage
 * collects it, so the tests empty it after setting up and before the change they measure.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/clip.h"
#include "platform/display_nodes.h"
#include "platform/stage.h"
#include "test_support.h"

namespace lumora {
namespace {

TEST(DisplayTree, AddingElsewhereTakesTheObjectOutOfItsOldParent) {
  testing::TestRuntime t;
  auto a = std::make_shared<Container>(), b = std::make_shared<Container>();
  auto kid = makeRect(10, 10, 0);
  kid->name = "kid";
  a->addChild(kid);
  b->addChild(kid);
  EXPECT_EQ(a->children().size(), 0u);
  ASSERT_EQ(b->children().size(), 1u);
  EXPECT_EQ(kid->parent(), b.get());
  // Removal clears the parent link at once, although the test still holds the object.
  b->removeChild(*kid);
  EXPECT_EQ(kid->parent(), nullptr);
  EXPECT_TRUE(b->children().empty());
}

TEST(DisplayTree, RefusesToMakeACycle) {
  testing::TestRuntime t;
  auto a = std::make_shared<Container>(), b = std::make_shared<Container>();
  a->addChild(b);
  // The call is refused without an exception and both objects stay as they were. A ring of owners
  // would never be freed, and a walk up the parents would find no top.
  b->addChild(a);
  EXPECT_EQ(b->children().size(), 0u);
  EXPECT_EQ(a->parent(), nullptr);
}

TEST(DisplayTree, FindsByNameDepthFirstAndKnowsTheStage) {
  testing::TestRuntime t;
  auto outer = std::make_shared<Container>();
  auto inner = std::make_shared<Container>();
  auto text = makeText("hi", 50, 20, 12, 0);
  text->name = "label";
  inner->addChild(text);
  outer->addChild(inner);
  // The match lies two levels down, and neither container on the way has a name.
  EXPECT_EQ(outer->findByName("label"), text);
  EXPECT_FALSE(text->onStage());
  t->stage()->addChild(outer);
  EXPECT_TRUE(text->onStage());
  EXPECT_EQ(text->stage(), t->stage().get());
}

TEST(DisplayTree, BoundsComposePositionAndScale) {
  testing::TestRuntime t;
  auto holder = std::make_shared<Container>();
  holder->x = 100;
  holder->y = 50;
  holder->scaleX = 2;
  auto bar = makeRect(200, 10, 0);
  bar->x = 10;
  bar->scaleX = 0.5;
  holder->addChild(bar);
  t->stage()->addChild(holder);
  auto g = bar->globalBounds();
  // The holder's scale also stretches the bar's offset: x is 100 + 10 * 2 = 120. The bar's own
  // scale changes its width but not its position. Only scaleX is set, so y and the height stay
  // unscaled.
  ASSERT_TRUE(g);
  EXPECT_DOUBLE_EQ(g->x, 120);
  EXPECT_DOUBLE_EQ(g->w, 200);  // 200 * 0.5 * 2
  EXPECT_DOUBLE_EQ(g->y, 50);
  EXPECT_DOUBLE_EQ(g->h, 10);
}

TEST(DisplayTree, AddedToStageReachesTheWholeSubtreeOnce) {
  testing::TestRuntime t;
  auto outer = std::make_shared<Container>();
  auto inner = std::make_shared<Container>();
  outer->addChild(inner);
  int outerSeen = 0, innerSeen = 0;
  outer->addEventListener(events::AddedToStage, {nullptr, "o"}, [&](Event&) { ++outerSeen; });
  inner->addEventListener(events::AddedToStage, {nullptr, "i"}, [&](Event&) { ++innerSeen; });
  t->stage()->addChild(outer);
  auto other = std::make_shared<Container>();
  t->stage()->addChild(other);
  other->addChild(outer);  // moving within the stage is not a new arrival
  EXPECT_EQ(outerSeen, 1);
  EXPECT_EQ(innerSeen, 1);
}

TEST(DisplayTree, RemovedFromStageReachesTheWholeSubtreeOnceItHasLeft) {
  testing::TestRuntime t;
  auto outer = std::make_shared<Container>();
  auto inner = std::make_shared<Container>();
  outer->addChild(inner);
  t->stage()->addChild(outer);
  int outerSeen = 0, innerSeen = 0;
  bool offStageWhenTold = true;
  outer->addEventListener(events::RemovedFromStage, {nullptr, "o"}, [&](Event&) { ++outerSeen; });
  inner->addEventListener(events::RemovedFromStage, {nullptr, "i"}, [&](Event& e) {
    ++innerSeen;
    // Once false, the flag stays false, so a later good event cannot hide an earlier bad one.
    offStageWhenTold = offStageWhenTold && !e.target->onStage();
  });
  auto other = std::make_shared<Container>();
  t->stage()->addChild(other);
  other->addChild(outer);  // moving within the stage is no departure
  EXPECT_EQ(outerSeen, 0);
  // The object removed is the grandparent of inner, so the event has to travel down through both
  // levels.
  t->stage()->removeChild(*other);
  EXPECT_EQ(outerSeen, 1);
  EXPECT_EQ(innerSeen, 1);
  EXPECT_TRUE(offStageWhenTold);
  auto offStage = std::make_shared<Container>();
  offStage->addChild(outer);  // from one place off the stage to another
  // Brings outer back on the stage, which is an arrival. The two adds that follow then move it
  // while it is there, and the count of departures has to stay at 1.
  t->stage()->addChild(offStage);
  offStage->addChild(outer);
  t->stage()->addChild(outer);  // taken out of an on-stage parent onto the stage: no departure
  EXPECT_EQ(outerSeen, 1);
}

TEST(DisplayTree, ChildrenOutlivingTheirContainerHaveNoParent) {
  testing::TestRuntime t;
  auto box = std::make_shared<Container>();
  auto kid = makeRect(10, 10, 0);
  box->addChild(kid);
  t->stage()->addChild(box);
  t->stage()->removeChild(*box);
  // The box has already left the stage, so this drops its last owner and destroys it. The child
  // lives on through the test's pointer and must not keep the address of the dead box.
  box.reset();
  EXPECT_EQ(kid->parent(), nullptr);
  EXPECT_FALSE(kid->onStage());
  EXPECT_EQ(kid->moduleRoot(), nullptr);
}

// A tree changed by one step of a tick while the tick holds its list of objects
// to visit. Each case builds, on the stage, a plain container holding `late`,
// an object the tick meets after the change has destroyed that container;
// `late` counts its runs in lateRuns, and must not run.
struct TreeChangeCase {
  // The build function returns late itself, so the test can choose whether to keep it alive or
  // leave it to the tree.
  const char* name;
  std::function<std::shared_ptr<DisplayObject>(Stage& stage, int& lateRuns)> build;
};

// A started clip reaches frame 2 on the first tick, so the count rises at once if the tick fails
// to skip it.
std::shared_ptr<Clip> clipCountingFrameTwo(int& runs) {
  auto c = std::make_shared<Clip>(2);
  c->timeline().script(2, [&runs] { ++runs; });
  return c;
}

std::shared_ptr<DisplayObject> placementSpanEnds(Stage& stage, int& lateRuns) {
  auto outer = std::make_shared<Clip>(2);
  auto late = clipCountingFrameTwo(lateRuns);
  // Stopping here keeps the clip from wrapping to frame 1 in the later ticks, where the factory
  // would place a new box with late inside.
  outer->timeline().script(2, [o = outer.get()] { o->stop(); });
  // The factory stays in the timeline. A strong pointer there would keep late alive for good, and
  // the dropped variant could never see it expire.
  outer->timeline().place("box", 1, 1, [weak = std::weak_ptr<Clip>(late)] {
    auto box = std::make_shared<Container>();
    if (auto c = weak.lock()) {
      box->addChild(c);
      c->start();
    }
    return box;
  });
  stage.addChild(outer);
  outer->start();
  return late;
}

std::shared_ptr<DisplayObject> listenerRemovesAContainer(Stage& stage, int& lateRuns) {
  auto first = std::make_shared<Container>();
  auto box = std::make_shared<Container>();
  auto late = std::make_shared<Container>();
  box->addChild(late);
  // The order matters: first stands before the box, so its listener removes the box before the
  // tick comes to late.
  stage.addChild(first);
  stage.addChild(box);
  // The weak pointer lets the removal destroy the box. In later ticks the lock fails and the
  // listener does nothing.
  first->addEventListener(events::EnterFrame, {nullptr, "drop"}, [&stage, weak = std::weak_ptr<Container>(box)](Event&) {
    if (auto b = weak.lock()) stage.removeChild(*b);
  });
  late->addEventListener(events::EnterFrame, {nullptr, "late"}, [&lateRuns](Event&) { ++lateRuns; });
  return late;
}

std::shared_ptr<DisplayObject> scriptDropsItsOwnParent(Stage& stage, int& lateRuns) {
  auto box = std::make_shared<Container>();
  auto dropper = std::make_shared<Clip>(2);
  Clip* dropperRaw = dropper.get();
  // The clip owns this script, so a shared pointer to itself would make a ring; the plain pointer
  // is good for as long as the script can start. Removing the box takes away the last tree owner
  // of the dropper too, while its own script is still running.
  dropper->timeline().script(2, [dropperRaw] {
    auto* parent = dropperRaw->parent();
    if (parent && parent->parent()) parent->parent()->removeChild(*parent);
  });
  auto late = clipCountingFrameTwo(lateRuns);
  // The dropper goes in before late, so it gets to frame 2 first.
  box->addChild(dropper);
  box->addChild(late);
  stage.addChild(box);
  dropper->start();
  late->start();
  return late;
}

// The pair holds the change and whether the test keeps its own reference to late. Three changes
// with both values make six tests.
class TreeChangedMidTick : public ::testing::TestWithParam<std::tuple<TreeChangeCase, bool>> {};

TEST_P(TreeChangedMidTick, SkipsWhatWentAndLeavesNoDanglingParent) {
  const auto& [change, keepLate] = GetParam();
  testing::TestRuntime t;
  int lateRuns = 0;
  auto late = change.build(*t->stage(), lateRuns);
  std::weak_ptr<DisplayObject> watch = late;
  // Without this reference only the tree and the tick's own list can hold late, so it has to be
  // destroyed by the end.
  if (!keepLate) late.reset();
  t->runFrames(3);
  EXPECT_EQ(lateRuns, 0);
  if (keepLate) {
    EXPECT_EQ(late->parent(), nullptr);
    EXPECT_FALSE(late->onStage());
  } else {
    EXPECT_TRUE(watch.expired());
  }
  // The change must not cut a tick short or make it count twice.
  EXPECT_EQ(t->tickCount(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    EachStepOfATick, TreeChangedMidTick,
    ::testing::Combine(::testing::Values(TreeChangeCase{"PlacementSpanEnds", placementSpanEnds},
                                         TreeChangeCase{"ListenerRemovesAContainer", listenerRemovesAContainer},
                                         TreeChangeCase{"ScriptDropsItsOwnParent", scriptDropsItsOwnParent}),
                       ::testing::Bool()),
    [](const ::testing::TestParamInfo<TreeChangedMidTick::ParamType>& p) {
      // Gives names such as PlacementSpanEnds_Kept. GoogleTest wants them unique and made of
      // letters, digits and underscores.
      return std::string(std::get<0>(p.param).name) + (std::get<1>(p.param) ? "_Kept" : "_Dropped");
    });

// --- drawn changes damage the stage

// A change of one drawn thing; the damage must cover the box before (10,10
// 40x20), when the change touches it, and the box after.
struct DrawnChange {
  // The after box is in stage coordinates. Where touchesTheBox is false, the old box need not be
  // redrawn and is not checked.
  const char* name;
  std::function<void(Container& holder, Shape& box, TextField& label)> change;
  Rect after;
  bool touchesTheBox = true;
};

class DamageOfAChange : public ::testing::TestWithParam<DrawnChange> {};

// One damage rectangle has to hold the whole of r; two that cover it only together do not count.
// Shared edges are enough, so a rectangle covers itself.
bool covers(const std::vector<Rect>& rects, const Rect& r) {
  for (const auto& d : rects)
    if (d.x <= r.x && d.y <= r.y && d.x + d.w >= r.x + r.w && d.y + d.h >= r.y + r.h) return true;
  return false;
}

TEST_P(DamageOfAChange, CoversTheOldAndNewBoxesOnItsStage) {
  testing::TestRuntime t;
  auto holder = std::make_shared<Container>();
  auto box = makeRect(40, 20, 0);
  box->x = 10;
  box->y = 10;
  auto label = makeText("a", 40, 20, 12, 0);
  label->x = 10;
  label->y = 10;
  holder->addChild(box);
  holder->addChild(label);
  t->stage()->addChild(holder);
  // Throws away the damage from building the tree, which would otherwise cover both boxes whatever
  // the change did.
  t->stage()->takeDamage();
  GetParam().change(*holder, *box, *label);
  Damage d = t->stage()->takeDamage();
  // Damage to the whole stage would make the rectangles say nothing about this change.
  ASSERT_FALSE(d.all);
  if (GetParam().touchesTheBox) {
    EXPECT_TRUE(covers(d.rects, Rect{10, 10, 40, 20})) << "the old box";
  }
  EXPECT_TRUE(covers(d.rects, GetParam().after)) << "the new box";
}

const Rect Same{10, 10, 40, 20};
// With the parent's scaleX at 2 the box at 10, 40 wide, goes to 20 and becomes 80 wide. Hidden and
// Removed leave nothing to draw, so their after box is an empty one at the old corner. Reordered
// adds the box again to the same parent, which puts it above the label: no box moves, but the
// overlap looks different.
INSTANTIATE_TEST_SUITE_P(
    EachDrawnThing, DamageOfAChange,
    ::testing::Values(
        DrawnChange{"X", [](Container&, Shape& b, TextField&) { b.x = 100; }, Rect{100, 10, 40, 20}},
        DrawnChange{"ScaleOfTheParent", [](Container& h, Shape&, TextField&) { h.scaleX = 2; }, Rect{20, 10, 80, 20}},
        DrawnChange{"Alpha", [](Container&, Shape& b, TextField&) { b.alpha = 0.5; }, Same},
        DrawnChange{"Hidden", [](Container& h, Shape&, TextField&) { h.visible = false; }, Rect{10, 10, 0, 0}},
        DrawnChange{"Fill", [](Container&, Shape& b, TextField&) { b.fill = 0x123456; }, Same},
        DrawnChange{"Width", [](Container&, Shape& b, TextField&) { b.width = 90; }, Rect{10, 10, 90, 20}},
        DrawnChange{"Text", [](Container&, Shape&, TextField& l) { l.text = "b"; }, Same},
        DrawnChange{"Removed", [](Container& h, Shape& b, TextField&) { h.removeChild(b); }, Rect{10, 10, 0, 0}},
        DrawnChange{"Reordered", [](Container& h, Shape& b, TextField&) { h.addChild(b.shared_from_this()); }, Same},
        DrawnChange{"Added", [](Container& h, Shape&, TextField&) {
                      auto n = makeRect(5, 5, 0);
                      n->x = 200;
                      h.addChild(n);
                    },
                    Rect{200, 0, 5, 5}, false}),
    [](const ::testing::TestParamInfo<DrawnChange>& p) { return std::string(p.param.name); });

TEST(DamageOfAChange, NothingWhenNothingShowsOrNothingChanges) {
  testing::TestRuntime t;
  auto holder = std::make_shared<Container>();
  auto box = makeRect(40, 20, 0);
  holder->addChild(box);
  box->x = 50;  // off the stage
  t->stage()->addChild(holder);
  t->stage()->takeDamage();
  box->x = 50;  // the same value
  holder->visible = false;
  // Hiding the holder is a visible change with damage of its own, which has to be collected before
  // the move inside it is measured.
  t->stage()->takeDamage();
  box->x = 70;  // inside a hidden parent
  EXPECT_FALSE(t->stage()->damaged());
  // The holder has to show again first, since a change inside a hidden parent reports nothing.
  holder->visible = true;
  box->x = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(t->stage()->takeDamage().all) << "a box that is no number redraws the whole stage";
}

}  // namespace
}  // namespace lumora
