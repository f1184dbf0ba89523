#pragma once
// The window's last frame, kept in a target texture of the output's size: a
// window's own back buffer is undefined after each present, so a frame that
// redraws only what changed draws here and is then shown whole.
#include <SDL.h>

namespace lumora {

class KeptFrame {
 public:
  explicit KeptFrame(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~KeptFrame();
  KeptFrame(const KeptFrame&) = delete;
  KeptFrame& operator=(const KeptFrame&) = delete;

  // Points the renderer at the kept frame. Returns true when the frame was
  // made anew (first use, a new output size, after lose()): its pixels are
  // gone and everything must be drawn. Without target textures the renderer
  // draws on the window itself, which keeps nothing, so this is always true.
  bool bind();
  // Shows the kept frame in the window and presents it.
  void present();
  // The texture's contents were lost (the render targets or the device were reset).
  void lose();

 private:
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int w_ = 0, h_ = 0;
  bool unusable_ = false;  // no target textures here
};

}  // namespace lumora
