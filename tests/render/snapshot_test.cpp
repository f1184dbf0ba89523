// Snapshots are made without SDL_Init and without any display, as the headless runner makes them.
#include "app/render/snapshot.h"

#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/display_nodes.h"
#include "test_support.h"

namespace lumora::testing {
namespace {

// Sets up a fresh stage for each test: a coloured rectangle covering x 100 to 299 and y 50 to 149,
// and black text in a 600 by 80 box starting at y 400. The pixel checks below rely on these
// positions.
class Snapshot : public ::testing::Test {
 protected:
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // The final 1 overwrites a value that is already set, so a driver chosen in the caller's
    // environment does not win.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    stage = std::make_shared<Stage>();
    auto r = makeRect(200, 100, 0x1F5FBF);
    r->x = 100;
    r->y = 50;
    stage->addChild(r);
    auto t = makeText("Mathematics", 600, 80, 48, 0x000000);
    t->y = 400;
    stage->addChild(t);
  }
  TempDir dir;
  std::shared_ptr<Stage> stage;
};

TEST_F(Snapshot, WritesAPngOfTheWholeStage) {
  // The test creates neither screens nor nested, so the writer has to make the missing
  // directories.
  auto file = (dir.path() / "screens" / "nested" / "main.png").string();
  std::string error;
  ASSERT_TRUE(writeSnapshotWithFonts(*stage, file, "/usr/share/fonts/truetype/dejavu", error)) << error;

  SDL_Surface* loaded = IMG_Load(file.c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* px = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px->w, 1280);
  EXPECT_EQ(px->h, 720);
  auto at = [&](int x, int y) {
    // Rows are pitch bytes apart, which may be more than 4 * w, so y steps in bytes before x steps
    // in pixels. The mask drops alpha.
    return reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(px->pixels) + y * px->pitch)[x] & 0xFFFFFF;
  };
  EXPECT_EQ(at(200, 100), 0x1F5FBFu);
  EXPECT_EQ(at(10, 10), 0xFFFFFFu);
  // Counts the pixels in the text's box that are not white, so the check does not depend on exact
  // glyph shapes.
  int ink = 0;
  for (int y = 400; y < 480; ++y)
    for (int x = 0; x < 600; ++x) ink += at(x, y) != 0xFFFFFFu;
  EXPECT_GT(ink, 500) << "the text is drawn";
  SDL_FreeSurface(px);
}

TEST_F(Snapshot, FailsClearlyWhenTheFileCannotBeWritten) {
  std::string error;
  EXPECT_FALSE(writeSnapshotWithFonts(*stage, "/proc/no-such-dir/x.png", "/usr/share/fonts/truetype/dejavu", error));
  EXPECT_NE(error.find("/proc/no-such-dir/x.png"), std::string::npos) << error;
  // Emptied so that the last check can pass only on a message from the second call.
  error.clear();
  EXPECT_FALSE(writeSnapshotWithFonts(*stage, "", "/usr/share/fonts/truetype/dejavu", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(Snapshot, TakesItsFontsFromTheRuntimeSetting) {
  RuntimeConfig config;
  config.settings["FontDir"] = "/nonexistent-fonts";
  TestRuntime t(config);
  std::string error;
  EXPECT_FALSE(writeSnapshot(*stage, (dir.path() / "x.png").string(), error));
  EXPECT_NE(error.find("/nonexistent-fonts"), std::string::npos) << error;

  // Same runtime and stage as the failed call: the new setting has to take effect without a
  // restart.
  t->setSetting("FontDir", "/usr/share/fonts/truetype/dejavu");
  error.clear();
  EXPECT_TRUE(writeSnapshot(*stage, (dir.path() / "x.png").string(), error)) << error;
}

}  // namespace
}  // namespace lumora::testing
