#pragma once
// The app's sounds, made in code: nothing is read from files.
#include <string>

#include "app/window/sound_mixer.h"

namespace lumora {

// The samples of a named sound at that rate; null for a name the app has no sound for.
SoundMixer::Samples synthesiseSound(const std::string& name, int sampleRate);

}  // namespace lumora
