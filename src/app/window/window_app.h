#pragma once
// The window front end: the app in a resizable SDL window, paced in real time.
#include <string>

#include "text/font_book.h"
#include "platform/runtime.h"

namespace lumora {

struct WindowOptions {
  std::string title = "Lumora";
  int width = 1280, height = 720;
  bool fullscreen = false;
  std::string fontDir = DefaultFontDir;
  bool sound = true;     // false: keep the runtime's sound backend
  bool logInput = false;  // a diagnostic line for each touch: "touch X Y on NAME/PATH"
  // Every frame drawn whole and presented, as before frames drew only what
  // changed: for tests and benchmarks. LUMORA_FULL_FRAMES=1 in the
  // environment sets it.
  bool fullFrames = false;
};

// Opens the window and runs the loop until the app exits or the window is
// closed: rt.tick() at rt.fps(), sleeping in between until the next tick or
// input, and after each tick the frame redrawn where the stage changed and
// presented only when something did; clicks and
// finger taps as touches, the back keys, focus as activation, keep-awake as
// no screen saver, the hand cursor over objects that want it, and sound on
// SDL's audio. Start the entry module before calling. Returns the exit
// status: 0, or 1 when no window could be opened.
int runWindowApp(Runtime& rt, const WindowOptions& opts);

}  // namespace lumora
