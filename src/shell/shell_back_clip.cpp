/*
 * Places the button on frame 1, stops there and ties its touch to backBtn, which does nothing when
 * the parent is not a Clip.
 */
#include "shell/shell_back_clip.h"

#include "shell/shell_layout.h"

namespace lumora {

ShellBackClip::ShellBackClip() {
  x = shell::BackBox.x;
  y = shell::BackBox.y;
  timeline().place("backk", 1, 1, [] { return shell::makeBackButton(); });
  timeline().script(1, [this] {
    stop();
    if (auto b = childByName("backk")) b->addEventListener(events::Touch, {this, "backBtn"}, [this](Event&) { backBtn(); });
  });
}

void ShellBackClip::backBtn() {
  if (auto* shell = dynamic_cast<Clip*>(parent())) shell->gotoAndStop("Main");
}

}  // namespace lumora
