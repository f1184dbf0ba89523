/*
 * Rewrites one text field on frames 1, 7, 13 and 19 with 0 to 3 dots, so a full round takes 24
 * frames.
 */
#include "question/loading_indicator.h"

#include <string>

#include "common/theme.h"

namespace lumora {

LoadingIndicator::LoadingIndicator(double width, double height) : Clip(FramesPerStep * Steps) {
  text_ = makeText("Loading", width, height, theme::BodySize, theme::Neutral, TextField::Align::Left);
  text_->name = "text";
  text_->middle = true;
  addChild(text_);
  for (int step = 0; step < Steps; ++step)
    timeline().script(1 + step * FramesPerStep, [this, step] { text_->text = "Loading" + std::string(step, '.'); });
}

}  // namespace lumora
