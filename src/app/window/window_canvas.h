#pragma once
// The window's pixels: a software renderer on the window's own surface, which
// keeps the last frame between presents, so a frame redraws only what changed
// and sends only those rectangles to the display. With no GPU (a laptop
// without a working driver, a virtual display) this costs a fraction of a
// GPU context that must copy and swap the whole frame each time.
#include <SDL.h>

#include <memory>
#include <vector>

#include "app/render/renderer.h"

namespace lumora {

class WindowCanvas {
 public:
  WindowCanvas(SDL_Window* window, RenderOptions options) : window_(window), options_(std::move(options)) {}
  ~WindowCanvas();
  WindowCanvas(const WindowCanvas&) = delete;
  WindowCanvas& operator=(const WindowCanvas&) = delete;

  // The renderer on the window's current surface, made anew after lose();
  // null when the window has no surface.
  Renderer* renderer();
  // Sends the redrawn rectangles to the display.
  void present(const std::vector<SDL_Rect>& rects);
  // The surface went (a resize) or its pixels did (an expose): the next
  // frame is drawn whole, on the surface the window has then.
  void lose();
  void exposed();
  // Every frame drawn whole and sent whole: for benchmarks.
  void setFullFrames(bool on) { fullFrames_ = on; }

 private:
  void drop();

  SDL_Window* window_;
  RenderOptions options_;
  SDL_Renderer* target_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  bool fullFrames_ = false;
};

}  // namespace lumora
