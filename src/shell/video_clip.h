#pragma once
// vv, the shell's video clip: eight frames, each showing at most one clip.
//   1 idle · 2 the opening · 3 the first-term-menu clip ·
//   4 "MA", 5 "SC", 6 "SS" the subject sign clips · 7 "T01", 8 "T02" the term sign clips
// Entering any frame stops vv and stops all sound.
#include <string>

#include "platform/clip.h"

namespace lumora {

class VideoClip : public Clip {
 public:
  static constexpr int Idle = 1;
  static constexpr int OpeningFrame = 2;
  static constexpr int FirstTermMenuFrame = 3;

  VideoClip();

  // Shows the clip of a label with go-to-and-stop. A clip that is already
  // showing starts again from its beginning.
  void showClip(const std::string& label);

 private:
  // The label of the screen the shell shows, which picks the first-term-menu
  // clip's subject and the colour of the term clips.
  std::string shellLabel() const;
};

}  // namespace lumora
