#pragma once
// The shell's back button: a clip holding the button backk, standing
// directly on the shell's timeline. A touch moves the shell to "Main".
#include "platform/clip.h"

namespace lumora {

class ShellBackClip : public Clip {
 public:
  ShellBackClip();
  void backBtn();
};

}  // namespace lumora
