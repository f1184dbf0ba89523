/*
 * Layers a star and a twinkle over a disc, then gives each frame the same script, so the clip
 * halts on whichever frame it is sent to.
 */
#include "exam/result_clip.h"

#include "common/theme.h"
#include "exam/star_twinkle.h"
#include "platform/display_nodes.h"
#include "platform/runtime.h"

namespace lumora {

ResultClip::ResultClip(int poolSize) : Clip(poolSize + 1) {
  auto success = std::make_shared<Clip>();
  success->name = "Success1";
  auto disc = makeRect(64, 64, 0xF2B705, 32);
  disc->form = Shape::Form::Ellipse;
  success->addChild(disc);
  auto star = makeText("\u2605", 64, 64, 40, theme::InkOnDark, TextField::Align::Centre);
  star->middle = true;
  success->addChild(star);
  success->touchEnabled = false;
  auto twinkle = std::make_shared<StarTwinkle>();
  success->addChild(twinkle);
  twinkle->start();  // added from code, so started here; it holds the ReplayGreatGrandparent
  addChild(success);
  // Clip::enter runs only the script of the frame it enters, so each frame needs its own; a pool
  // of 40 makes 41.
  for (int f = 1; f <= totalFrames(); ++f) {
    timeline().script(f, [this] {
      stop();
      Runtime::current().sound().stopAll();
    });
  }
}

}  // namespace lumora
