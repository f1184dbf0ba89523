/*
 * Checks that fitting a 1280x720 stage into an output gives the expected scale and bar offsets,
 * and that points map to the output and back. A table of output sizes drives the fit and the round
 * trip in one parameterised test. Two plain tests then cover points on or past the bars and an
 * output of size zero.
 */
#include "app/render/letterbox.h"

#include <gtest/gtest.h>

#include "case_name.h"

#include <cctype>
#include <cmath>

namespace lumora {
using testing::caseName;
namespace {

// The expected scale is the smaller of the two size ratios, and the offsets centre what is left
// over. For 1024x768 the ratios are 0.8 and about 1.07, so the stage takes 1024x576 and the 192
// spare rows split into 96 above and 96 below.
struct FitCase {
  const char* what;
  double outW, outH;
  double scale, offsetX, offsetY;
};

class LetterboxFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(LetterboxFit, PlacesTheStageAndMapsBothWays) {
  const auto& c = GetParam();
  auto box = Letterbox::fit(1280, 720, c.outW, c.outH);
  EXPECT_DOUBLE_EQ(box.scale, c.scale);
  EXPECT_DOUBLE_EQ(box.offsetX, c.offsetX);
  EXPECT_DOUBLE_EQ(box.offsetY, c.offsetY);

  // Stage corners and centre land where the fit says, and come back.
  struct Point {
    double sx, sy;
  };
  for (Point p : {Point{0, 0}, Point{1280, 720}, Point{640, 360}, Point{100, 650}}) {
    double ox = 0, oy = 0, bx = 0, by = 0;
    box.toOutput(p.sx, p.sy, ox, oy);
    EXPECT_DOUBLE_EQ(ox, c.offsetX + p.sx * c.scale);
    EXPECT_DOUBLE_EQ(oy, c.offsetY + p.sy * c.scale);
    box.toStage(ox, oy, bx, by);
    EXPECT_NEAR(bx, p.sx, 1e-9);
    EXPECT_NEAR(by, p.sy, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LetterboxFit,
    ::testing::Values(FitCase{"same size", 1280, 720, 1, 0, 0}, FitCase{"16:9 larger", 1920, 1080, 1.5, 0, 0},
                      FitCase{"16:9 smaller", 640, 360, 0.5, 0, 0},
                      FitCase{"4:3 bars above and below", 1024, 768, 0.8, 0, 96},
                      FitCase{"4:3 larger", 1600, 1200, 1.25, 0, 150},
                      FitCase{"tall phone", 720, 1280, 0.5625, 0, 437.5},
                      FitCase{"wide bars left and right", 2560, 720, 1, 640, 0}),
    [](const ::testing::TestParamInfo<FitCase>& p) { return caseName(p.param.what); });

TEST(Letterbox, WindowPointsOnTheBarsAreOffStage) {
  auto box = Letterbox::fit(1280, 720, 1024, 768);  // 96 pixel bars top and bottom
  EXPECT_FALSE(box.onStage(512, 50));
  EXPECT_FALSE(box.onStage(512, 700));
  EXPECT_TRUE(box.onStage(512, 96));
  EXPECT_TRUE(box.onStage(0, 400));
  EXPECT_FALSE(box.onStage(1024, 400));  // the right edge is past the last stage column

  // A window point on the stage maps to stage coordinates in the stage's units.
  double sx = 0, sy = 0;
  // (512 - 0) / 0.8 = 640 and (384 - 96) / 0.8 = 360, the stage's centre.
  box.toStage(512, 384, sx, sy);
  EXPECT_DOUBLE_EQ(sx, 640);
  EXPECT_DOUBLE_EQ(sy, 360);
}

TEST(Letterbox, AnEmptyOutputKeepsTheMappingFinite) {
  // The plain ratio here is 0 / 1280 = 0, and dividing by such a scale would give an infinity or
  // NaN.
  auto box = Letterbox::fit(1280, 720, 0, 0);
  double sx = 0, sy = 0;
  box.toStage(10, 10, sx, sy);
  EXPECT_TRUE(std::isfinite(sx));
  EXPECT_TRUE(std::isfinite(sy));
}

}  // namespace
}  // namespace lumora
