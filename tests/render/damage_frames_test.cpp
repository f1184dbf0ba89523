// Frames that redraw only what changed must equal frames drawn whole, pixel
// for pixel, at every frame of a run through every screen of the app.
#include <gtest/gtest.h>

#include <cstring>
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

// The first pixel where two surfaces of one size differ, or -1.
long firstDifference(const SDL_Surface& a, const SDL_Surface& b) {
  for (int y = 0; y < a.h; ++y) {
    auto* ra = static_cast<const Uint32*>(a.pixels) + y * a.pitch / 4;
    auto* rb = static_cast<const Uint32*>(b.pixels) + y * b.pitch / 4;
    if (std::memcmp(ra, rb, std::size_t(a.w) * 4) == 0) continue;
    for (int x = 0; x < a.w; ++x)
      if (ra[x] != rb[x]) return long(y) * a.w + x;
  }
  return -1;
}

class DamageTrackedFrames : public ServedDownload, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    ServedDownload::SetUp();
    startLumoraServe(sampleServerTree());
    registerAppModules(t->modules());
    auto [w, h] = GetParam();
    tracked = std::make_unique<Canvas>(w, h);
    whole = std::make_unique<Canvas>(w, h);
    whole->renderer().setFullFrames(true);
    t->setRenderHook([this] { compareFrame(); });
    ASSERT_TRUE(startEntryModule(t.rt(), EntryModulePath));
  }

  void compareFrame() {
    ++frames;
    auto& stage = *t->stage();
    const auto& redrawn = tracked->renderer().draw(stage);
    if (redrawn.empty()) ++still;
    else if (redrawn.size() > 1 || redrawn.front().w < tracked->width() || redrawn.front().h < tracked->height()) ++partial;
    whole->draw(stage);
    long at = firstDifference(*tracked->surface(), *whole->surface());
    if (at < 0) return;
    if (++differing <= 3)
      ADD_FAILURE() << "frame " << frames << " differs first at (" << at % tracked->width() << ", "
                    << at / tracked->width() << "): " << tracked->at(int(at % tracked->width()), int(at / tracked->width()))
                    << " drawn, " << whole->at(int(at % tracked->width()), int(at / tracked->width())) << " whole";
  }

  std::unique_ptr<Canvas> tracked, whole;
  int frames = 0, differing = 0, still = 0, partial = 0;
};

TEST_P(DamageTrackedFrames, EqualWholeFramesThroughEveryScreen) {
  std::ostringstream out, err;
  ScriptRunner runner(t.rt(), out, err);
  std::istringstream script(EveryScreen);
  ASSERT_EQ(runner.run(script, "every-screen.script"), 0) << err.str();
  EXPECT_GT(frames, 500);
  EXPECT_EQ(differing, 0) << "of " << frames << " frames";
  // The run has frames with nothing to draw and frames that redraw a part only.
  EXPECT_GT(still, 50);
  EXPECT_GT(partial, 50);
}

// The stage's own size, and a 4:3 window with bars and a scale of 0.8.
INSTANTIATE_TEST_SUITE_P(Outputs, DamageTrackedFrames,
                         ::testing::Values(std::pair{1280, 720}, std::pair{1024, 768}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& p) {
                           return std::to_string(p.param.first) + "x" + std::to_string(p.param.second);
                         });

}  // namespace
}  // namespace lumora::testing
