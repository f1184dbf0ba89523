#pragma once
// The friendly presenter who appears in the opening and in the short clips:
// a figure made of plain shapes that can talk (mouth opens and closes), wave
// and blink, posed frame by frame.
#include <memory>

#include "platform/display_nodes.h"

namespace lumora::shell {

// About 230 x 420 px at scale 1, its origin at the top-left of its box.
std::shared_ptr<Container> makePresenter(Colour shirt);

struct PresenterPose {
  bool talking = false;
  bool waving = false;
};
// Sets the figure's parts for this frame; the same frame always gives the same picture.
void posePresenter(Container& presenter, int frame, PresenterPose pose);

}  // namespace lumora::shell
