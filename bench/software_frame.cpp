/*
 * Chains an off-screen surface, an SDL software renderer on it and the app's own Renderer, then
 * draws a stage through all three. The chain is built in that order and taken down in reverse.
 */
#include "software_frame.h"

#include <SDL.h>

#include <stdexcept>

#include "app/render/renderer.h"

namespace lumora::bench {

SoftwareFrame::SoftwareFrame(bool wholeFrames, int width, int height) {
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
  target_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
  // A failed surface leaves target_ null too, so one check covers both creation steps.
  if (!target_) throw std::runtime_error(std::string("no software renderer: ") + SDL_GetError());
  renderer_ = std::make_unique<Renderer>(target_, RenderOptions{});
  renderer_->setFullFrames(wholeFrames);
}

SoftwareFrame::~SoftwareFrame() {
  renderer_.reset();  // its textures go before the renderer they belong to
  if (target_) SDL_DestroyRenderer(target_);
  if (surface_) SDL_FreeSurface(surface_);
}

bool SoftwareFrame::draw(Stage& stage) {
  renderer_->draw(stage);
  SDL_RenderPresent(target_);
  return renderer_->fontProblem().empty();
}

}  // namespace lumora::bench
