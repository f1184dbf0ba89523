#pragma once
// A headless script for the app, written line by line. Every `dump` and
// `store` line makes one JSON line on the app's output; the script numbers
// them as checkpoints, so a test can read what the app showed there and the
// debug lines written since the checkpoint before.
#include <cstddef>
#include <string>

namespace lumora::e2e {

using Checkpoint = std::size_t;

class AppScript {
 public:
  AppScript& frames(int n);
  AppScript& touch(const std::string& path);
  AppScript& keyBack();
  AppScript& settle();
  AppScript& comment(const std::string& text);

  // The whole display tree, from the stage.
  Checkpoint dump();
  // The answer store.
  Checkpoint store();

  // Frames run by the script so far: the clock of every timing expectation.
  long framesRun() const { return frames_; }
  std::size_t checkpoints() const { return checkpoints_; }
  const std::string& text() const { return text_; }

 private:
  void line(const std::string& l) { text_ += l + "\n"; }

  std::string text_;
  long frames_ = 0;
  std::size_t checkpoints_ = 0;
};

}  // namespace lumora::e2e
