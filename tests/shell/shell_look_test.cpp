// The look of the menus: every control inside the stage, large enough to
// touch, clear of the others, and bearing the name of where it leads.
#include <gtest/gtest.h>

#include "platform/display_nodes.h"
#include "shell/shell_layout.h"
#include "shell_fixture.h"

namespace lumora::testing {
namespace {

// The path is looked up from the stage, so a control held by another object is written with its
// holder, as in shellBack/backk.
struct Control {
  const char* path;
  const char* text;  // the button's label
};

struct ScreenCase {
  const char* screen;
  std::vector<Control> controls;
};

std::vector<Control> termMenuControls(const char* t1, const char* t2) {
  return {{t1, "Term 1"}, {t2, "Term 2"}, {"t01Sign", "?"}, {"t02Sign", "?"},
          {"shellBack/backk", "\u25C0 Back"}, {"shellExit/ExitBtn", "Exit \u2715"}};
}

const ScreenCase screens[] = {
    {"Main",
     {{"Mathematics", "Mathematics"}, {"Scienc", "Science"}, {"SocialStudies", "Social Studies"},
      {"maSign", "\u25B6"}, {"scSign", "\u25B6"}, {"ssSign", "\u25B6"}, {"shellExit/ExitBtn", "Exit \u2715"}}},
    {"Mathematics", termMenuControls("MathT1", "MathT2")},
    {"Scienc", termMenuControls("SciencT1", "SciencT2")},
    {"SocialStudies", termMenuControls("SocialStudiesT1", "SocialStudiesT2")},
};

// The comparisons are strict, so boxes that only share an edge do not overlap: with a from 0 to
// 100 and b starting at 100, 100 < 100 is false.
bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

class Look : public ShellTest, public ::testing::WithParamInterface<ScreenCase> {};

TEST_P(Look, ControlsAreLargeInsideTheStageApartAndLabelled) {
  finishOpening();
  const auto& c = GetParam();
  // Main is already shown once the opening is over; the other screens are named like the button
  // that leads to them.
  if (std::string(c.screen) != "Main") touch(c.screen);
  ASSERT_EQ(screen(), c.screen);
  std::vector<Rect> boxes;
  for (const auto& control : c.controls) {
    auto obj = findPath(*t->stage(), control.path);
    ASSERT_NE(obj, nullptr) << control.path;
    auto b = obj->globalBounds();
    ASSERT_TRUE(b.has_value()) << control.path;
    EXPECT_GE(b->h, 90) << control.path;
    EXPECT_GE(b->x, 0) << control.path;
    EXPECT_GE(b->y, 0) << control.path;
    // The stage is 1280 by 720, and a box may end exactly on its edge.
    EXPECT_LE(b->x + b->w, 1280) << control.path;
    EXPECT_LE(b->y + b->h, 720) << control.path;
    // Each control has to be a Container with a TextField named label inside it.
    auto label = findAs<TextField>(*std::dynamic_pointer_cast<Container>(obj), "label");
    ASSERT_NE(label, nullptr) << control.path;
    EXPECT_EQ(label->text, control.text) << control.path;
    for (const auto& other : boxes) EXPECT_FALSE(overlap(*b, other)) << control.path << " overlaps another control";
    // Added after the comparison, or the box would be found to overlap itself; this way each pair
    // is compared once.
    boxes.push_back(*b);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, Look, ::testing::ValuesIn(screens),
                         [](const auto& p) { return std::string(p.param.screen); });

TEST_F(ShellTest, BackStandsTopLeftAndExitTopRight) {
  finishOpening();
  touch("Mathematics");
  auto back = findPath(*t->stage(), "shellBack/backk")->globalBounds();
  auto exit = findPath(*t->stage(), "shellExit/ExitBtn")->globalBounds();
  // 640 is half of the stage's width of 1280, so the two boxes lie on opposite sides of the
  // middle.
  EXPECT_LT(back->x + back->w, 640);
  EXPECT_LT(back->y + back->h, 150);
  EXPECT_GT(exit->x, 640);
  EXPECT_LT(exit->y + exit->h, 150);
}

TEST_F(ShellTest, TheClipsPanelIsClearOfTheMenuControls) {
  finishOpening();
  // A sign starts its clip without leaving Main, so the panel and Main's controls can be measured
  // together.
  touch("maSign");
  auto clip = shell->vv()->globalBounds();
  ASSERT_TRUE(clip.has_value());
  for (const char* name : {"Mathematics", "Scienc", "SocialStudies", "maSign", "scSign", "ssSign", "shellExit/ExitBtn"})
    EXPECT_FALSE(overlap(*clip, *findPath(*t->stage(), name)->globalBounds())) << name;
}

}  // namespace
}  // namespace lumora::testing
