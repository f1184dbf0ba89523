#pragma once
// The shell's exit button: a clip holding the button ExitBtn. A touch ends
// the app at once; the shell clears and writes nothing.
#include "platform/clip.h"

namespace lumora {

class ShellExitClip : public Clip {
 public:
  ShellExitClip();
  void toExitApp();
};

}  // namespace lumora
