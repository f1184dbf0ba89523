#include <gtest/gtest.h>

#include "platform/display_nodes.h"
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
  b->removeChild(*kid);
  EXPECT_EQ(kid->parent(), nullptr);
  EXPECT_TRUE(b->children().empty());
}

TEST(DisplayTree, RefusesToMakeACycle) {
  testing::TestRuntime t;
  auto a = std::make_shared<Container>(), b = std::make_shared<Container>();
  a->addChild(b);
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

}  // namespace
}  // namespace lumora
