// Frames that redraw only what changed must equal frames drawn whole, pixel
// for pixel, at every frame of a run through every screen of the app.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <sstream>

#include "app/app_modules.h"
#include "app/script_runner.h"
#include "app/start_app.h"
#include "download_fixture.h"
#include "render_fixture.h"

namespace lumora::testing {
namespace {

// The opening, "Main" and a sign clip, a term menu with its clips, the start
// screen on a fresh device, the download, the answer screen with the countdown
// running, the results, a review and a repeated exam.
constexpr const char* EveryScreen = R"(frames 150
frames 60
touch maSign
frames 36
touch Mathematics
frames 36
touch t01Sign
frames 36
touch MathT1
settle
frames 4
touch bt
settle
frames 70
settle
frames 24
settle
touch mc/r_1
touch nextq_btn
settle
frames 6
settle
touch mc/r_2
frames 48
touch btn_ex
frames 4
touch go1
frames 8
settle
frames 4
touch backQ
frames 4
touch rep
frames 8
settle
frames 24
)";

// How two surfaces of one size differ: the pixels that do, and the first of them.
struct Difference {
  long pixels = 0;
  int x = -1, y = -1;
};

Difference compare(const SDL_Surface& a, const SDL_Surface& b) {
  Difference d;
  for (int y = 0; y < a.h; ++y) {
    auto* ra = static_cast<const Uint32*>(a.pixels) + y * a.pitch / 4;
    auto* rb = static_cast<const Uint32*>(b.pixels) + y * b.pitch / 4;
    if (std::memcmp(ra, rb, std::size_t(a.w) * 4) == 0) continue;
    for (int x = 0; x < a.w; ++x) {
      if (ra[x] == rb[x]) continue;
      if (d.pixels++ == 0) d.x = x, d.y = y;
    }
  }
  return d;
}

// One output size, and the horizontal scale of a parent put above everything
// the app shows (1 for none): a scale that differs across the axes cannot be
// drawn one to one.
struct Output {
  int w, h;
  double parentScaleX = 1;
};

void PrintTo(const Output& o, std::ostream* os) {
  *os << o.w << "x" << o.h << ", parent scaleX " << o.parentScaleX;
}

std::string outputName(const ::testing::TestParamInfo<Output>& p) {
  std::string name = std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
  if (p.param.parentScaleX != 1) name += "_parentScaleX" + std::to_string(int(std::lround(p.param.parentScaleX * 100)));
  return name;
}

// A tracked and a whole renderer over one stage, compared after every draw.
class FramePair {
 public:
  FramePair(int w, int h) : tracked(w, h), whole(w, h) { whole.renderer().setFullFrames(true); }

  void drawAndCompare(Stage& stage) {
    ++frames;
    const auto& redrawn = tracked.renderer().draw(stage);
    if (redrawn.empty()) ++still;
    else if (redrawn.size() > 1 || redrawn.front().w < tracked.width() || redrawn.front().h < tracked.height())
      ++partial;
    whole.draw(stage);
    Difference d = compare(*tracked.surface(), *whole.surface());
    if (d.pixels == 0) return;
    pixels += d.pixels;
    if (++differing <= 3)
      ADD_FAILURE() << "frame " << frames << ": " << d.pixels << " pixels differ, first at (" << d.x << ", " << d.y
                    << "): " << tracked.at(d.x, d.y) << " drawn, " << whole.at(d.x, d.y) << " whole";
  }

  Canvas tracked, whole;
  int frames = 0, differing = 0, still = 0, partial = 0;
  long pixels = 0;
};

class DamageTrackedFrames : public ServedDownload, public ::testing::WithParamInterface<Output> {
 protected:
  void SetUp() override {
    ServedDownload::SetUp();
    startLumoraServe(sampleServerTree());
    registerAppModules(t->modules());
    pair = std::make_unique<FramePair>(GetParam().w, GetParam().h);
    t->setRenderHook([this] { pair->drawAndCompare(*t->stage()); });
    ASSERT_TRUE(startEntryModule(t.rt(), EntryModulePath));
    if (GetParam().parentScaleX != 1) {
      auto& children = t->stage()->children();
      ASSERT_FALSE(children.empty());
      children.front()->scaleX = GetParam().parentScaleX;
    }
  }

  std::unique_ptr<FramePair> pair;
};

TEST_P(DamageTrackedFrames, EqualWholeFramesThroughEveryScreen) {
  std::ostringstream out, err;
  ScriptRunner runner(t.rt(), out, err);
  std::istringstream script(EveryScreen);
  ASSERT_EQ(runner.run(script, "every-screen.script"), 0) << err.str();
  EXPECT_GT(pair->frames, 500);
  EXPECT_EQ(pair->differing, 0) << "of " << pair->frames << " frames, " << pair->pixels << " pixels in all";
  // The run has frames with nothing to draw and frames that redraw a part only.
  EXPECT_GT(pair->still, 50);
  EXPECT_GT(pair->partial, 50);
}

// The stage's own size; a 4:3 window with bars and a scale of 0.8; sizes whose
// scale is no round number, wide, odd and portrait; and a parent that
// stretches one axis only.
INSTANTIATE_TEST_SUITE_P(Outputs, DamageTrackedFrames,
                         ::testing::Values(Output{1280, 720}, Output{1024, 768}, Output{1001, 603}, Output{1366, 768},
                                           Output{1366, 700}, Output{1600, 900}, Output{1920, 1080}, Output{500, 850},
                                           Output{1280, 720, 0.73}, Output{1001, 603, 0.73}),
                         outputName);

// A picture of a colour gradient, checkered pixel by pixel in blue, with a
// half-transparent edge, as PNG bytes.
std::shared_ptr<const std::vector<std::uint8_t>> gradientPng(int w, int h) {
  ensureSdl();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      auto* px = static_cast<Uint32*>(s->pixels) + y * s->pitch / 4 + x;
      *px = SDL_MapRGBA(s->format, Uint8(x * 255 / w), Uint8(y * 255 / h), Uint8((x + y) % 2 * 255), x == 0 ? 128 : 255);
    }
  auto bytes = pngBytes(s);
  SDL_FreeSurface(s);
  return bytes;
}

std::shared_ptr<Bitmap> pictureAt(double x, double y, double w, double h, double scaleX = 1, int side = 23) {
  auto b = std::make_shared<Bitmap>();
  b->png = gradientPng(side, side * 3 / 4);
  b->x = x;
  b->y = y;
  b->width = w;
  b->height = h;
  b->scaleX = scaleX;
  return b;
}

// Small half-transparent squares beside large text and over pictures (one
// mirrored), changing colour: each change redraws a rectangle that cuts
// through the text's glyphs and the pictures. One square sits on the first of
// a staircase of labels, each overlapping the next: stretched, each grown
// rectangle meets one more.
class SquareBesideText : public ::testing::TestWithParam<Output> {};

TEST_P(SquareBesideText, RedrawsAsAWholeFrameDraws) {
  auto stage = std::make_shared<Stage>();
  auto parent = std::make_shared<Container>();
  parent->x = 40;
  parent->y = 30;
  parent->scaleX = GetParam().parentScaleX;
  auto label = makeText("Back  2 / 20  Exit", 400, 40, 28, 0x202020);
  label->x = 20;
  label->y = 20;
  parent->addChild(label);
  parent->addChild(pictureAt(300.4, 10.7, 97.3, 41.1));
  parent->addChild(pictureAt(520.6, 10.2, 61.7, 43.3, -1));
  for (int step = 0; step < 8; ++step) {
    auto stair = makeText("Step " + std::to_string(step + 1), 90, 30, 20, 0x204080);
    stair->x = 20.5 + step * 60;
    stair->y = 100.25 + step * 20;
    parent->addChild(stair);
  }
  std::vector<std::shared_ptr<Shape>> squares;
  for (auto [x, y] : {std::pair{33.0, 27.5}, {61.5, 27.5}, {140.25, 27.5}, {211.0, 27.5}, {330.5, 27.5},
                      {470.25, 27.5}, {41.5, 108.75}}) {
    auto square = makeRect(13, 13, 0x3060C0);
    square->x = x;
    square->y = y;
    square->alpha = 0.5;
    parent->addChild(square);
    squares.push_back(square);
  }
  stage->addChild(parent);
  FramePair pair(GetParam().w, GetParam().h);
  pair.drawAndCompare(*stage);
  for (Colour c : {0xC03060u, 0x30C060u, 0x000000u, 0xFFFFFFu})
    for (auto& square : squares) {
      square->fill = c;
      pair.drawAndCompare(*stage);
    }
  EXPECT_EQ(pair.differing, 0) << "of " << pair.frames << " frames, " << pair.pixels << " pixels in all";
  EXPECT_GT(pair.partial, 10);
}

// A picture too large to keep scaled at its size is stretched: a square
// changing over it redraws all of it.
TEST(SquareOverAHugePicture, RedrawsAsAWholeFrameDraws) {
  auto stage = std::make_shared<Stage>();
  stage->addChild(pictureAt(-700.3, -400.6, 4000, 3000, 1, 2000));
  auto square = makeRect(13, 13, 0x3060C0);
  square->x = 600.5;
  square->y = 300.25;
  square->alpha = 0.5;
  stage->addChild(square);
  FramePair pair(1001, 603);
  pair.drawAndCompare(*stage);
  for (Colour c : {0xC03060u, 0x30C060u, 0x000000u}) {
    square->fill = c;
    pair.drawAndCompare(*stage);
  }
  EXPECT_EQ(pair.differing, 0) << "of " << pair.frames << " frames, " << pair.pixels << " pixels in all";
}

INSTANTIATE_TEST_SUITE_P(Outputs, SquareBesideText,
                         ::testing::Values(Output{1280, 720}, Output{1024, 768}, Output{1024, 768, 1.37},
                                           Output{1001, 603}, Output{500, 850}, Output{1366, 768, 1.37}),
                         outputName);

}  // namespace
}  // namespace lumora::testing
