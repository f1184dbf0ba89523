#pragma once
// The loading indicator of a content loader: the word "Loading" whose dots
// grow and start over while it plays, so a wait that lasts is seen to be one.
#include <memory>

#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora {

class LoadingIndicator : public Clip {
 public:
  LoadingIndicator(double width, double height);
  const TextField& text() const { return *text_; }

  static constexpr int FramesPerStep = 6;
  static constexpr int Steps = 4;

 private:
  std::shared_ptr<TextField> text_;
};

}  // namespace lumora
