/*
 * Sums the playing voices sample by sample, while gain_ moves towards the volume last set.
 */
#include "app/window/sound_mixer.h"

#include <algorithm>

namespace lumora {

// At 48000 Hz the step is 1/240, so a full mute takes 240 samples, or 5 ms. Rates under 1000 count
// as 1000, which keeps the divisor above zero.
SoundMixer::SoundMixer(int sampleRate) : rampStep_(1.0f / (0.005f * float(sampleRate < 1000 ? 1000 : sampleRate))) {}

void SoundMixer::play(Samples samples) {
  if (!samples || samples->empty()) return;
  // New voices go to the back, so the front one is the oldest.
  if (voices_.size() >= MaxVoices) voices_.erase(voices_.begin());
  voices_.push_back(Voice{std::move(samples), 0});
}

void SoundMixer::setVolume(double v) { target_ = static_cast<float>(std::clamp(v, 0.0, 1.0)); }

void SoundMixer::mix(float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (gain_ < target_) gain_ = std::min(target_, gain_ + rampStep_);
    else if (gain_ > target_) gain_ = std::max(target_, gain_ - rampStep_);
    float sum = 0;
    for (auto& v : voices_)
      if (v.at < v.samples->size()) sum += (*v.samples)[v.at++];
    out[i] = std::clamp(sum * gain_, -1.0f, 1.0f);
  }
  std::erase_if(voices_, [](const Voice& v) { return v.at >= v.samples->size(); });
}

}  // namespace lumora
