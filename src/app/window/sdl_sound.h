#pragma once
// The sound backend of the window app on SDL's audio: our own synthesised
// sounds mixed in SDL's audio callback. Without an audio device it stays
// silent and says why in problem().
#include <SDL.h>

#include <map>
#include <string>

#include "app/window/sound_mixer.h"
#include "platform/sound.h"

namespace lumora {

class SdlSoundBackend : public SoundBackend {
 public:
  static constexpr int SampleRate = 48000;

  SdlSoundBackend();
  ~SdlSoundBackend() override;
  SdlSoundBackend(const SdlSoundBackend&) = delete;
  SdlSoundBackend& operator=(const SdlSoundBackend&) = delete;

  void play(const std::string& soundName) override;
  void stopAll() override;
  void setVolume(double volume) override;

  bool ready() const { return device_ != 0; }
  const std::string& problem() const { return problem_; }

 private:
  static void callback(void* self, Uint8* stream, int len);
  SoundMixer::Samples samplesOf(const std::string& name);

  SoundMixer mixer_{SampleRate};
  std::map<std::string, SoundMixer::Samples> made_;  // each sound is synthesised once
  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  std::string problem_;
};

}  // namespace lumora
