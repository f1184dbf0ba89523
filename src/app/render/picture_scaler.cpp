/*
 * Scales decoded pictures to their drawn size, mirrors them and hands them to a texture cache. The
 * key holds the picture's serial, the size and the flip, so a change in any of them asks for
 * another texture.
 */
#include "app/render/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumora {
namespace {

void mirror(SDL_Surface* s, int flip) {
  auto row = [s](int y) {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
  };
  if (flip & SDL_FLIP_HORIZONTAL)
    for (int y = 0; y < s->h; ++y) std::reverse(row(y), row(y) + s->w);
  // Swapping half the rows is enough: with 5 rows, 0 and 4 then 1 and 3 change places, and row 2
  // stays.
  if (flip & SDL_FLIP_VERTICAL)
    for (int y = 0; y < s->h / 2; ++y) std::swap_ranges(row(y), row(y) + s->w, row(s->h - 1 - y));
}

}  // namespace

// The caller owns the returned surface and must free it.
SDL_Surface* scalePicture(SDL_Surface* picture, int w, int h, int flip) {
  if (!picture || w <= 0 || h <= 0) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!out) return nullptr;
  if (w == picture->w && h == picture->h) {
    // Copies alpha as it is instead of blending onto the empty surface; the mode stays set on the
    // picture.
    SDL_SetSurfaceBlendMode(picture, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(picture, nullptr, out, nullptr);
  } else if (SDL_SoftStretchLinear(picture, nullptr, out, nullptr) != 0) {
    SDL_FreeSurface(out);
    return nullptr;
  }
  mirror(out, flip);
  return out;
}

const CachedTexture& PictureScaler::get(SDL_Renderer* renderer, const ImageCache::Image& image, int w, int h,
                                         int flip) {
  if (stretches(w, h)) {
    // Dividing both sides by the root of the area ratio keeps the aspect: 8192x2048 is 4 times the
    // limit, so f is 2 and the texture 4096x1024.
    double f = std::sqrt(double(long(w) * long(h)) / MaxScaledPixels);
    w = std::max(1, static_cast<int>(std::floor(w / f)));
    h = std::max(1, static_cast<int>(std::floor(h / f)));
  }
  PictureKey key{image.serial, w, h, flip};
  return cache_.get(key, [&] {
    SDL_Surface* scaled = scalePicture(image.surface, w, h, flip);
    if (scaled && image.opaque) {
      // Without an alpha channel the texture is copied, not blended: far cheaper.
      SDL_Surface* solid = SDL_ConvertSurfaceFormat(scaled, SDL_PIXELFORMAT_RGB888, 0);
      SDL_FreeSurface(scaled);
      scaled = solid;
    }
    return blendingTexture(renderer, scaled);
  });
}

}  // namespace lumora
