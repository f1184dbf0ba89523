#pragma once
// The window's renderer drawing on a software surface (1280x720 unless told), as the window
// draws each frame, but with no display: redrawing where the stage changed,
// or, for a peer, every frame whole.
#include <memory>

#include "platform/stage.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace lumora {
class Renderer;
}

namespace lumora::bench {

class SoftwareFrame {
 public:
  explicit SoftwareFrame(bool wholeFrames = false, int width = 1280, int height = 720);
  ~SoftwareFrame();
  SoftwareFrame(const SoftwareFrame&) = delete;
  SoftwareFrame& operator=(const SoftwareFrame&) = delete;
  // Draws the stage and presents it; false when the fonts could not be used.
  bool draw(Stage& stage);

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* target_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace lumora::bench
