#pragma once
// Rectangles, rounded rectangles and ellipses, filled and stroked. Shapes are
// snapped to whole pixels; the stroke lies inside the shape's box, so a shape
// never draws outside the bounds it reports. Plain rectangles are filled
// directly; curved shapes are drawn once, with smooth edges, into a texture
// that is kept for as long as the shape looks the same.
#include <SDL.h>

#include <cstdint>
#include <optional>

#include "app/render/texture_lru.h"

namespace lumora {

struct PixelBox {
  float x = 0, y = 0, w = 0, h = 0;
};

struct ShapePaint {
  enum class Form { Rect, RoundedRect, Ellipse } form = Form::Rect;
  PixelBox box;
  float radiusX = 0, radiusY = 0;  // corners of a rounded rectangle, in pixels
  std::optional<std::uint32_t> fill;  // 0xRRGGBB; none when the shape is not filled
  std::uint32_t stroke = 0;
  float strokeX = 0, strokeY = 0;  // stroke width on the left and right sides, and on the top and bottom
  double alpha = 1;
};

// The look of a curved shape at one pixel size: the key of its texture.
struct ShapeKey {
  int form = 0;
  int width = 0, height = 0;
  int radiusX4 = 0, radiusY4 = 0, strokeX4 = 0, strokeY4 = 0;  // quarter pixels
  bool filled = false;
  std::uint32_t fill = 0, stroke = 0;
  bool operator==(const ShapeKey&) const = default;
};

struct ShapeKeyHash {
  std::size_t operator()(const ShapeKey& k) const {
    std::size_t h = 0;
    for (std::size_t v : {std::size_t(k.form), std::size_t(k.width), std::size_t(k.height), std::size_t(k.radiusX4),
                          std::size_t(k.radiusY4), std::size_t(k.strokeX4), std::size_t(k.strokeY4),
                          std::size_t(k.filled), std::size_t(k.fill), std::size_t(k.stroke)})
      hashMix(h, v);
    return h;
  }
};

class ShapePainter {
 public:
  explicit ShapePainter(std::size_t maxEntries = 256, std::size_t maxBytes = std::size_t(64) << 20)
      : cache_(maxEntries, maxBytes) {}
  void paint(SDL_Renderer* renderer, const ShapePaint& paint);
  // True when paint draws the shape from a smaller picture, stretched.
  static bool stretches(const ShapePaint& paint);
  std::size_t cacheSize() const { return cache_.size(); }
  std::size_t cacheBytes() const { return cache_.bytes(); }

 private:
  TextureLru<ShapeKey, CachedTexture, ShapeKeyHash> cache_;
};

// The picture of a curved shape: straight (not premultiplied) alpha, ARGB8888.
// Exposed for tests.
SDL_Surface* rasteriseShape(const ShapeKey& key);

}  // namespace lumora
