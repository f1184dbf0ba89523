#pragma once
// A small mixer of mono sample buffers: sounds play to their end, stop all
// drops them, and one global volume scales everything. A muted sound goes on
// silently, so it is heard again, further on, when the volume comes back.
#include <memory>
#include <vector>

namespace lumora {

class SoundMixer {
 public:
  using Samples = std::shared_ptr<const std::vector<float>>;
  static constexpr std::size_t MaxVoices = 16;

  explicit SoundMixer(int sampleRate);

  void play(Samples samples);  // the oldest voice gives way when all are busy
  void stopAll() { voices_.clear(); }
  void setVolume(double v);
  double volume() const { return target_; }
  std::size_t voiceCount() const { return voices_.size(); }

  // Writes `frames` mono samples into out (overwriting it).
  void mix(float* out, int frames);

 private:
  struct Voice {
    Samples samples;
    std::size_t at = 0;
  };
  std::vector<Voice> voices_;
  float target_ = 1;
  float gain_ = 1;
  float rampStep_;  // volume change per sample, so that a mute does not click
};

}  // namespace lumora
