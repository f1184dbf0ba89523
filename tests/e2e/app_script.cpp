/*
 * Builds the script text one line per call and counts frames and checkpoints as it goes, so the
 * counts stay in step with the text.
 */
#include "app_script.h"

namespace lumora::e2e {

AppScript& AppScript::frames(int n) {
  // Zero or less writes no line and leaves the clock alone.
  if (n > 0) {
    line("frames " + std::to_string(n));
    frames_ += n;
  }
  return *this;
}

AppScript& AppScript::touch(const std::string& path) {
  line("touch " + path);
  return *this;
}

AppScript& AppScript::keyBack() {
  line("key back");
  return *this;
}

AppScript& AppScript::settle() {
  line("settle");
  return *this;
}

AppScript& AppScript::comment(const std::string& text) {
  line("# " + text);
  return *this;
}

Checkpoint AppScript::dump() {
  line("dump");
  // The value before the increment is returned: the first checkpoint is 0, the index of its entry
  // in AppOutput::json.
  return checkpoints_++;
}

Checkpoint AppScript::store() {
  line("store");
  return checkpoints_++;
}

}  // namespace lumora::e2e
