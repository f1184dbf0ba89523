/*
 * Places the button on frame 1, stops there and ties its touch to toExitApp, which asks the
 * runtime's lifecycle to exit without a question first.
 */
#include "shell/shell_exit_clip.h"

#include "platform/runtime.h"
#include "shell/shell_layout.h"

namespace lumora {

ShellExitClip::ShellExitClip() {
  x = shell::ExitBox.x;
  y = shell::ExitBox.y;
  timeline().place("ExitBtn", 1, 1, [] { return shell::makeExitButton(); });
  timeline().script(1, [this] {
    stop();
    if (auto b = childByName("ExitBtn"))
      b->addEventListener(events::Touch, {this, "toExitApp"}, [this](Event&) { toExitApp(); });
  });
}

void ShellExitClip::toExitApp() { Runtime::current().lifecycle().exit(); }

}  // namespace lumora
