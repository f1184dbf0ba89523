// The window loop's pacing and its sound, without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "app/window/frame_pacer.h"
#include "app/window/sdl_sound.h"
#include "app/window/sound_library.h"
#include "app/window/sound_mixer.h"

namespace lumora {
namespace {

using namespace std::chrono_literals;

// The test hands the pacer made-up times counted from t0, so nothing sleeps and each margin can be
// exact to the millisecond.
TEST(FramePacer, TicksAtTheFrameRateAndDropsLostFrames) {
  auto t0 = FramePacer::Clock::now();
  FramePacer pacer(25, t0);  // 40 ms a frame
  EXPECT_TRUE(pacer.due(t0));
  pacer.ticked(t0);
  EXPECT_FALSE(pacer.due(t0 + 39ms));
  // A frame lasts 1000 / 25 = 40 ms, so 10 ms after the tick 30 are left.
  EXPECT_EQ(std::chrono::duration_cast<std::chrono::milliseconds>(pacer.untilNext(t0 + 10ms)).count(), 30);
  EXPECT_TRUE(pacer.due(t0 + 40ms));

  // A little late: the next frame keeps the rhythm rather than starting from now.
  pacer.ticked(t0 + 45ms);
  // The frame due at 40 ms was ticked at 45. The next is due at 80 and not at 85, so small delays
  // do not add up.
  EXPECT_TRUE(pacer.due(t0 + 80ms));
  EXPECT_FALSE(pacer.due(t0 + 79ms));

  // Far behind (the machine slept): go on from now, no burst of lost frames.
  auto late = t0 + 10s;
  // The next frame was due at 80 ms. Ten seconds in, some 248 frames are lost, and the schedule
  // starts anew from this tick.
  pacer.ticked(late);
  EXPECT_FALSE(pacer.due(late + 39ms));
  EXPECT_TRUE(pacer.due(late + 40ms));
}

// Every sample has the same value, so any index of the mix shows the sum of the voices playing
// there.
SoundMixer::Samples constant(float v, std::size_t n) {
  return std::make_shared<const std::vector<float>>(n, v);
}

std::vector<float> mixed(SoundMixer& m, int frames) {
  // Filled with a value beyond full scale, so that a sample mix() leaves unwritten shows up, also
  // where silence is expected.
  std::vector<float> out(static_cast<std::size_t>(frames), 9.0f);
  m.mix(out.data(), frames);
  return out;
}

TEST(SoundMixer, MixesStopsAndEnds) {
  SoundMixer m(48000);
  m.play(constant(0.25f, 1000));
  m.play(constant(0.5f, 500));
  // 600 frames outlast the second sound but not the first: 0.25 + 0.5 up to index 499, then 0.25
  // alone.
  auto out = mixed(m, 600);
  EXPECT_FLOAT_EQ(out[0], 0.75f);
  EXPECT_FLOAT_EQ(out[499], 0.75f);
  EXPECT_FLOAT_EQ(out[500], 0.25f);
  EXPECT_EQ(m.voiceCount(), 1u) << "a finished sound is dropped";
  m.stopAll();
  EXPECT_EQ(m.voiceCount(), 0u);
  EXPECT_FLOAT_EQ(mixed(m, 10)[5], 0.0f) << "silence writes zeros";

  m.play(constant(0.9f, 100));
  m.play(constant(0.9f, 100));
  EXPECT_FLOAT_EQ(mixed(m, 1)[0], 1.0f) << "clipped, never beyond full scale";
  m.play(nullptr);
  // This buffer is there but empty, unlike the null above. The two voices counted are the 0.9
  // ones, one frame into their 100.
  m.play(constant(0, 0));
  EXPECT_EQ(m.voiceCount(), 2u) << "nothing to play adds no voice";
}

TEST(SoundMixer, AMutedSoundGoesOnSilentlyAndComesBackFurtherOn) {
  SoundMixer m(48000);
  // Sample i is i / 48000, so a value heard tells the position it was read from.
  std::vector<float> ramp(48000);
  for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i) / 48000.0f;
  m.play(std::make_shared<const std::vector<float>>(ramp));
  m.setVolume(0);
  auto quiet = mixed(m, 12000);
  EXPECT_FLOAT_EQ(quiet.back(), 0.0f) << "muted after a short fade";
  EXPECT_GT(quiet.front(), -1.0f);
  m.setVolume(1);
  auto loud = mixed(m, 12000);
  // 12000 muted frames and 12000 loud ones end at index 23999. A voice paused while muted would
  // end at 11999, near 0.25.
  EXPECT_NEAR(loud.back(), 23999.0f / 48000.0f, 1e-5) << "played on from where it had got to, not from the start";
  EXPECT_EQ(m.voiceCount(), 1u);
}

TEST(SoundMixer, VolumeScalesAndIsClamped) {
  SoundMixer m(48000);
  m.setVolume(0.5);
  m.play(constant(0.8f, 48000));
  EXPECT_NEAR(mixed(m, 2000).back(), 0.4f, 1e-6);
  m.setVolume(7);
  EXPECT_DOUBLE_EQ(m.volume(), 1);
  m.setVolume(-1);
  EXPECT_DOUBLE_EQ(m.volume(), 0);
}

TEST(SoundLibrary, TheOpeningIsAShortChimeAndUnknownNamesHaveNoSound) {
  auto opening = synthesiseSound("opening", 48000);
  ASSERT_TRUE(opening);
  double seconds = double(opening->size()) / 48000;
  EXPECT_GT(seconds, 1.0);
  EXPECT_LT(seconds, 4.0);
  float peak = 0;
  for (float v : *opening) peak = std::max(peak, std::abs(v));
  EXPECT_GT(peak, 0.2f);
  EXPECT_LE(peak, 0.5f);
  EXPECT_LT(std::abs(opening->back()), 1e-3f) << "ends without a click";
  // Several notes: the loudness rises again after the first note's attack.
  auto loudness = [&](double from, double to) {
    double e = 0;
    // Sums the squares; both spans compared last 0.08 s, about 3840 samples, so their sums can be
    // set against each other.
    for (auto i = std::size_t(from * 48000); i < std::size_t(to * 48000); ++i) e += (*opening)[i] * (*opening)[i];
    return e;
  };
  EXPECT_GT(loudness(0.52, 0.60), loudness(0.44, 0.52));

  EXPECT_FALSE(synthesiseSound("no-such-sound", 48000));
  EXPECT_FALSE(synthesiseSound("", 48000));
}

TEST(SdlSound, WorksOnTheDummyDeviceAndIgnoresUnknownNames) {
  // Must come before the backend is made, as SDL picks its audio driver when audio is opened.
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlSoundBackend backend;
  if (!backend.ready()) GTEST_SKIP() << backend.problem();
  backend.setVolume(0);
  backend.play("opening");
  backend.play("no-such-sound");
  backend.stopAll();
  backend.setVolume(1);
}

}  // namespace
}  // namespace lumora
