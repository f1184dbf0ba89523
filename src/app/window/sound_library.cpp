#include "app/window/sound_library.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace lumora {
namespace {

struct Note {
  double frequency;  // Hz
  double start;      // seconds
  double gain;
};

struct Recipe {
  const char* name;
  std::vector<Note> notes;
  double length;  // seconds
};

// A rising major arpeggio that rings out: a friendly start for young students.
const Recipe Recipes[] = {
    {"opening", {{523.25, 0.00, 1.0}, {659.25, 0.16, 0.9}, {783.99, 0.32, 0.85}, {1046.50, 0.52, 0.8}}, 2.2},
};

// A bell-like tone: a few harmonics over a quick attack and an exponential ring.
double bell(double t, double f) {
  if (t < 0) return 0;
  double attack = std::min(1.0, t / 0.006);
  double ring = std::exp(-t / 0.42);
  double w = 2 * std::numbers::pi * f * t;
  return attack * ring * (std::sin(w) + 0.32 * std::sin(2 * w) * std::exp(-t / 0.2) + 0.1 * std::sin(3 * w));
}

}  // namespace

SoundMixer::Samples synthesiseSound(const std::string& name, int sampleRate) {
  for (const auto& r : Recipes) {
    if (name != r.name) continue;
    auto frames = static_cast<std::size_t>(r.length * sampleRate);
    std::vector<float> out(frames);
    double peak = 0;
    std::vector<double> raw(frames);
    for (std::size_t i = 0; i < frames; ++i) {
      double t = double(i) / sampleRate;
      double v = 0;
      for (const auto& n : r.notes) v += n.gain * bell(t - n.start, n.frequency);
      // Fade the tail so that the end never clicks.
      double left = r.length - t;
      if (left < 0.05) v *= left / 0.05;
      raw[i] = v;
      peak = std::max(peak, std::abs(v));
    }
    double scale = peak > 0 ? 0.45 / peak : 0;  // leaves room for another sound at once
    for (std::size_t i = 0; i < frames; ++i) out[i] = static_cast<float>(raw[i] * scale);
    return std::make_shared<const std::vector<float>>(std::move(out));
  }
  return nullptr;
}

}  // namespace lumora
