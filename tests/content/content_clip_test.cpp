// Building a clip from a content document and stepping its timeline.
#include <gtest/gtest.h>

#include "content/content_clip.h"
#include "content/content_parser.h"
#include "content_samples.h"
#include "platform/display_nodes.h"
#include "test_support.h"

namespace lumora {
namespace {

using nlohmann::json;

class ContentClipTest : public ::testing::Test {
 protected:
  // Goes through the JSON text and the real parser, so a document the parser refuses fails here
  // with its reason. The null it then returns is why each caller asserts the clip before using it.
  // The clip is on the stage when it starts, and runFrames moves it from there.
  std::shared_ptr<Clip> build(const json& j) {
    std::string why;
    auto doc = content::parseDocument(testing::toBytes(j.dump()), why);
    EXPECT_TRUE(doc) << why;
    if (!doc) return nullptr;
    auto clip = buildContentClip(*doc);
    t->stage()->addChild(clip);
    clip->start();
    return clip;
  }
  bool has(const Clip& c, const std::string& name) { return c.childByName(name) != nullptr; }

  testing::TestRuntime t;
};

TEST_F(ContentClipTest, PlacesNodesAsDisplayObjectsWithTheirNames) {
  auto clip = build(testing::sampleDocument());
  ASSERT_TRUE(clip);
  auto title = findAs<TextField>(*clip, "title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->text, "What is 7 × 8?");
  EXPECT_EQ(title->fontSize, 30);
  EXPECT_EQ(title->colour, Colour{0x1B1B1F});
  EXPECT_TRUE(title->bold && title->wrap && title->middle);
  EXPECT_EQ(title->x, 20);

  auto backdrop = findAs<Shape>(*clip, "backdrop");
  ASSERT_TRUE(backdrop);
  EXPECT_EQ(backdrop->form, Shape::Form::Rect);
  EXPECT_TRUE(backdrop->filled);
  EXPECT_EQ(backdrop->strokeWidth, 0);

  auto answers = findAs<Container>(*clip, "answers");
  ASSERT_TRUE(answers);
  // Looked up inside the group, not in the clip.
  auto second = findAs<TextField>(*answers, "second");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->y, 100);
  // A hidden node is still built; only its visible flag is off.
  EXPECT_FALSE(second->visible);
}

TEST_F(ContentClipTest, TouchesGoThroughTheContentToTheControlsBeneath) {
  // Added before the clip, so the clip lies above it. The touch reaches the button only if the
  // content takes no touches itself.
  auto button = makeRect(1200, 500, 0xFFFFFF);  // an answer button under the shown text
  t->stage()->addChild(button);
  auto clip = build(testing::sampleDocument());
  ASSERT_TRUE(clip);
  EXPECT_EQ(t->touch(600, 80), button.get());
}

TEST_F(ContentClipTest, TimelineFollowsSpansLabelsAndActions) {
  auto clip = build(testing::sampleDocument());
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->currentFrame(), 1);
  EXPECT_FALSE(has(*clip, "panel")) << "the panel stands on frames 3 to 5";
  EXPECT_FALSE(has(*clip, "picture"));

  // The clip starts on frame 1, so each frame run adds one to the number.
  t->runFrames(1);  // frame 2: stopSound
  EXPECT_EQ(t->sound().stopAllCount(), 1);
  t->runFrames(1);  // frame 3
  EXPECT_TRUE(has(*clip, "panel"));
  // The end of a span counts as part of it: frame 5 still shows the panel.
  t->runFrames(2);  // frame 5
  EXPECT_TRUE(has(*clip, "panel"));
  t->runFrames(1);  // frame 6 goes on at once to "later", frame 8
  EXPECT_EQ(clip->currentFrame(), 8);
  EXPECT_EQ(clip->currentLabel(), "later");
  EXPECT_FALSE(has(*clip, "panel"));
  EXPECT_TRUE(has(*clip, "picture"));
  auto picture = findAs<Bitmap>(*clip, "picture");
  ASSERT_TRUE(picture && picture->png);
  EXPECT_EQ(picture->png->size(), 74u);

  t->runFrames(1);  // frame 9: stop
  // Twenty more frames would carry a playing clip past frame 9 or round to the start.
  t->runFrames(20);
  EXPECT_EQ(clip->currentFrame(), 9);
  EXPECT_FALSE(clip->isPlaying());
  EXPECT_TRUE(has(*clip, "title")) << "nodes without a span stay on every frame";
}

TEST_F(ContentClipTest, GotoAndStopAndPlayActions) {
  json j = testing::sampleDocument();
  // Replaces all the sample's actions, so its own jump on frame 6 and stop on frame 9 play no part
  // here.
  j["actions"] = json::array({{{"frame", 1}, {"do", "gotoAndStop"}, {"to", 4}}});
  auto clip = build(j);
  ASSERT_TRUE(clip);
  t->runFrames(5);
  EXPECT_EQ(clip->currentFrame(), 4);
  EXPECT_TRUE(has(*clip, "panel"));

  // Actions on one frame run in the order listed, so the later play undoes the stop.
  j["actions"] = json::array({{{"frame", 2}, {"do", "stop"}}, {{"frame", 2}, {"do", "play"}},
                              {{"frame", 5}, {"do", "gotoAndPlay"}, {"to", 2}}});
  auto looping = build(j);
  ASSERT_TRUE(looping);
  // Three steps reach frame 4; the fourth lands on frame 5, whose jump to 2 happens within that
  // same step.
  t->runFrames(4);  // 1 -> 5, then back to 2
  EXPECT_EQ(looping->currentFrame(), 2);
  EXPECT_TRUE(looping->isPlaying()) << "play after stop on the same frame plays on";
}

TEST_F(ContentClipTest, ALastFrameWithoutStopLoopsToTheFirst) {
  json j = testing::sampleDocument();
  // The sample's stop on frame 9 has to go, or the clip would never reach its end.
  j["actions"] = json::array();
  auto clip = build(j);
  ASSERT_TRUE(clip);
  // Nine steps lead from frame 1 to frame 10, the last, and the tenth wraps round.
  t->runFrames(10);
  EXPECT_EQ(clip->currentFrame(), 1);
}

}  // namespace
}  // namespace lumora
