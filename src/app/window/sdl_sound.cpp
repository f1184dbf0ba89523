/*
 * Turns sound names into samples and plays them through one SDL device. play() takes a sound from
 * made_, or synthesises it, and hands it to mixer_, which SDL reads through callback() on its
 * audio thread. The mixer has no lock of its own, so changes to it while the device is open are
 * made with the device locked.
 */
#include "app/window/sdl_sound.h"

#include "app/window/sound_library.h"

namespace lumora {

SdlSoundBackend::SdlSoundBackend() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    problem_ = std::string("no audio: ") + SDL_GetError();
    return;
  }
  subsystem_ = true;
  SDL_AudioSpec want{};
  want.freq = SampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = 1024;
  want.callback = &SdlSoundBackend::callback;
  want.userdata = this;
  // No changes allowed: SDL converts our mono floats to whatever the device takes.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    problem_ = std::string("no audio device: ") + SDL_GetError();
    return;
  }
  // SDL opens a device paused; the callback starts to run from here.
  SDL_PauseAudioDevice(device_, 0);
}

SdlSoundBackend::~SdlSoundBackend() {
  if (device_) SDL_CloseAudioDevice(device_);  // waits for the callback to finish
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlSoundBackend::callback(void* self, Uint8* stream, int len) {
  auto* me = static_cast<SdlSoundBackend*>(self);
  // SDL gives len in bytes: 4096 bytes are 1024 mono floats.
  me->mixer_.mix(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float)));
}

SoundMixer::Samples SdlSoundBackend::samplesOf(const std::string& name) {
  auto it = made_.find(name);
  // A null result is kept too, so an unknown name is looked up in the library once.
  if (it == made_.end()) it = made_.emplace(name, synthesiseSound(name, SampleRate)).first;
  return it->second;
}

void SdlSoundBackend::play(const std::string& soundName) {
  auto samples = samplesOf(soundName);
  if (!samples || !device_) return;  // a name we have no sound for plays nothing
  SDL_LockAudioDevice(device_);
  mixer_.play(std::move(samples));
  SDL_UnlockAudioDevice(device_);
}

void SdlSoundBackend::stopAll() {
  if (!device_) return;
  SDL_LockAudioDevice(device_);
  mixer_.stopAll();
  SDL_UnlockAudioDevice(device_);
}

void SdlSoundBackend::setVolume(double volume) {
  if (!device_) {
    mixer_.setVolume(volume);
    return;
  }
  SDL_LockAudioDevice(device_);
  mixer_.setVolume(volume);
  SDL_UnlockAudioDevice(device_);
}

}  // namespace lumora
