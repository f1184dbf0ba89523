/*
 * Draws stages off screen and reads the result back as pixels. SDL starts once on dummy drivers; a
 * Canvas then stacks a surface, a software renderer on it and the Renderer that the tests
 * exercise. The counting and ink-box helpers go through one bounds-checked read, so they share its
 * answer for points outside the surface.
 */
#include "render_fixture.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace lumora::testing {

void ensureSdl() {
  // The static initialiser runs once per program, however many canvases are made. The variables
  // must be set before SDL_Init, which picks its driver from them.
  static bool started = [] {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return SDL_Init(SDL_INIT_VIDEO) == 0;
  }();
  ASSERT_TRUE(started) << SDL_GetError();
}

Pixel rgb(std::uint32_t c) { return Pixel{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)}; }

bool near(Pixel a, Pixel b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
  return os << "rgb(" << p.r << "," << p.g << "," << p.b << ")";
}

std::shared_ptr<const std::vector<std::uint8_t>> pngBytes(SDL_Surface* pixels) {
  // Raw size at four bytes a pixel plus room for PNG overhead. The write position tells the
  // encoded length, so it is read before the stream is closed.
  std::vector<std::uint8_t> bytes(std::size_t(pixels->w) * pixels->h * 4 + 4096);
  SDL_RWops* rw = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(IMG_SavePNG_RW(pixels, rw, 0), 0) << IMG_GetError();
  bytes.resize(static_cast<std::size_t>(SDL_RWtell(rw)));
  SDL_RWclose(rw);
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

Canvas::Canvas(int w, int h, RenderOptions options) {
  ensureSdl();
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  sdl_ = SDL_CreateSoftwareRenderer(surface_);
  renderer_ = std::make_unique<Renderer>(sdl_, options);
}

Canvas::~Canvas() {
  // Teardown runs against the order of construction: the Renderer uses sdl_, and sdl_ draws into
  // surface_.
  renderer_.reset();
  SDL_DestroyRenderer(sdl_);
  SDL_FreeSurface(surface_);
}

Pixel Canvas::at(int x, int y) const {
  // Points outside read as black, so a rectangle that leaves the surface adds black pixels to a
  // count.
  if (x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return {};
  auto* row = static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch;
  std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
  Uint8 r = 0, g = 0, b = 0;
  SDL_GetRGB(v, surface_->format, &r, &g, &b);
  return Pixel{r, g, b};
}

int Canvas::countNot(Pixel background, int x, int y, int w, int h, int tolerance) const {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += !near(at(i, j), background, tolerance);
  return n;
}

int Canvas::count(Pixel colour, int x, int y, int w, int h, int tolerance) const {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += near(at(i, j), colour, tolerance);
  return n;
}

SDL_Rect Canvas::inkBox(Pixel background, int tolerance) const {
  // The box starts inside out, so x1 stays -1 when no pixel differs. Both ends are inclusive: a
  // single pixel at (5, 7) gives {5, 7, 1, 1}.
  int x0 = surface_->w, y0 = surface_->h, x1 = -1, y1 = -1;
  for (int j = 0; j < surface_->h; ++j)
    for (int i = 0; i < surface_->w; ++i)
      if (!near(at(i, j), background, tolerance)) {
        x0 = std::min(x0, i);
        x1 = std::max(x1, i);
        y0 = std::min(y0, j);
        y1 = std::max(y1, j);
      }
  if (x1 < 0) return SDL_Rect{0, 0, 0, 0};
  return SDL_Rect{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace lumora::testing
