#pragma once
// Pictures scaled once to the pixel size they are drawn at, and kept while
// they are shown, so that a frame copies them one to one: a copy that is not
// resampled draws the same pixels whatever part of it a frame redraws.
#include <SDL.h>

#include <cstdint>

#include "app/render/image_cache.h"
#include "app/render/texture_lru.h"

namespace lumora {

struct PictureKey {
  std::uint64_t serial = 0;  // the decoded picture's
  int width = 0, height = 0;
  int flip = 0;  // SDL_RendererFlip
  bool operator==(const PictureKey&) const = default;
};

struct PictureKeyHash {
  std::size_t operator()(const PictureKey& k) const {
    std::size_t h = 0;
    for (std::size_t v : {std::size_t(k.serial), std::size_t(k.width), std::size_t(k.height), std::size_t(k.flip)})
      hashMix(h, v);
    return h;
  }
};

class PictureScaler {
 public:
  PictureScaler(std::size_t maxEntries, std::size_t maxBytes) : cache_(maxEntries, maxBytes) {}

  // Scaled textures larger than this are made at a fraction of the size and
  // stretched when drawn.
  static constexpr long MaxScaledPixels = 2048L * 2048L;
  static bool stretches(int w, int h) { return long(w) * long(h) > MaxScaledPixels; }

  // The picture at w x h output pixels (or less, see MaxScaledPixels),
  // mirrored as flip says; texture is null when it cannot be made.
  const CachedTexture& get(SDL_Renderer* renderer, const ImageCache::Image& image, int w, int h, int flip);
  std::size_t cacheSize() const { return cache_.size(); }

 private:
  TextureLru<PictureKey, CachedTexture, PictureKeyHash> cache_;
};

// The picture scaled to w x h and mirrored; null when it cannot be made.
// Exposed for tests.
SDL_Surface* scalePicture(SDL_Surface* picture, int w, int h, int flip);

}  // namespace lumora
