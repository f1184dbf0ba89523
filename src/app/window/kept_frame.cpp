/*
 * Lets a frame be drawn into a texture that outlives it. Each frame calls bind, draws, then calls
 * present, which hands the render target back to the window and copies the texture there.
 */
#include "app/window/kept_frame.h"

namespace lumora {

KeptFrame::~KeptFrame() {
  if (texture_) SDL_DestroyTexture(texture_);
}

void KeptFrame::lose() {
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
}

bool KeptFrame::bind() {
  int w = 0, h = 0;
  if (unusable_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return true;
  bool fresh = false;
  if (!texture_ || w != w_ || h != h_) {
    lose();
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    w_ = w;
    h_ = h;
    fresh = true;
  }
  if (!texture_ || SDL_SetRenderTarget(renderer_, texture_) != 0) {
    lose();
    // Once target textures fail they are not tried again, and later frames draw straight on the
    // window.
    unusable_ = true;
    SDL_SetRenderTarget(renderer_, nullptr);
    return true;
  }
  return fresh;
}

void KeptFrame::present() {
  if (texture_) {
    SDL_SetRenderTarget(renderer_, nullptr);
    // Without blending the pixels replace the undefined back buffer whatever their alpha.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace lumora
