/*
 * Makes the software renderer on first use, keeps it while the window's surface lasts, and sends
 * finished rectangles to the display.
 */
#include "app/window/window_canvas.h"

namespace lumora {

WindowCanvas::~WindowCanvas() { drop(); }

void WindowCanvas::drop() {
  renderer_.reset();  // its textures go before the renderer they belong to
  if (target_) SDL_DestroyRenderer(target_);
  target_ = nullptr;
}

void WindowCanvas::lose() { drop(); }

void WindowCanvas::exposed() {
  if (renderer_) renderer_->invalidate();
}

// renderer_ is set only once target_ exists, so a failed try leaves both null and the next call
// tries again.
Renderer* WindowCanvas::renderer() {
  if (renderer_) return renderer_.get();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  target_ = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!target_) return nullptr;
  renderer_ = std::make_unique<Renderer>(target_, options_);
  renderer_->setFullFrames(fullFrames_);
  return renderer_.get();
}

void WindowCanvas::present(const std::vector<SDL_Rect>& rects) {
  // No changed rectangles means nothing is sent, even with full frames on.
  if (rects.empty()) return;
  if (fullFrames_) SDL_UpdateWindowSurface(window_);
  else SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

}  // namespace lumora
