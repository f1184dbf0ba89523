#pragma once
// A stage drawn by the renderer onto a software surface, with pixel reads.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/render/renderer.h"

namespace lumora::testing {

// Starts SDL on the dummy video driver once for the whole test program.
void ensureSdl();

struct Pixel {
  int r = 0, g = 0, b = 0;
  bool operator==(const Pixel&) const = default;
  int luma() const { return (r * 299 + g * 587 + b * 114) / 1000; }
};
Pixel rgb(std::uint32_t c);
// True when every channel is within tolerance.
bool near(Pixel a, Pixel b, int tolerance = 3);
std::ostream& operator<<(std::ostream& os, const Pixel& p);

// The surface's pixels encoded as PNG bytes, as content holds pictures.
std::shared_ptr<const std::vector<std::uint8_t>> pngBytes(SDL_Surface* pixels);

class Canvas {
 public:
  explicit Canvas(int w = 1280, int h = 720, RenderOptions options = {});
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  void draw(Stage& stage) { renderer_->draw(stage); }
  Pixel at(int x, int y) const;
  // Pixels in the rectangle that differ from the background colour by more than tolerance.
  int countNot(Pixel background, int x, int y, int w, int h, int tolerance = 8) const;
  // Pixels in the rectangle within tolerance of colour.
  int count(Pixel colour, int x, int y, int w, int h, int tolerance = 8) const;
  // The bounding box of the pixels that differ from background; w == 0 when none do.
  SDL_Rect inkBox(Pixel background, int tolerance = 40) const;
  Renderer& renderer() { return *renderer_; }
  SDL_Surface* surface() { return surface_; }
  int width() const { return surface_->w; }
  int height() const { return surface_->h; }

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* sdl_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
};

}  // namespace lumora::testing
