/*
 * Paints one shape at a time along one of two paths. The box's edges are first rounded to whole
 * pixels; a square-cornered shape then becomes plain rectangle fills, while a curved one is
 * reduced to a key of integers, rasterised from signed distances and copied from its cached
 * texture. Opacity stays out of the key and is applied at the copy, so a fading shape keeps its
 * texture. Whatever the rasteriser reads has to be in the key, or two different looks would share
 * one picture.
 */
#include "app/render/shape_painter.h"

#include <algorithm>
#include <cmath>

namespace lumora {
namespace {

// Curved shapes larger than this are drawn at a lower resolution and stretched.
constexpr long MaxRasterPixels = 2048L * 2048L;

struct Vec {
  double x, y;
};

double length(Vec v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Signed distance (negative inside) from q to an ellipse of radii (a, b)
// centred at the origin; first-order, exact enough for a pixel's coverage.
double ellipseDistance(Vec q, double a, double b) {
  if (a < 0.01 || b < 0.01) {  // a sharp corner
    Vec out{std::max(q.x, 0.0), std::max(q.y, 0.0)};
    return length(out) + std::min(std::max(q.x, q.y), 0.0);
  }
  // k0 is 1 on the outline, and k1 converts the excess to pixels: with a = b = 10 and q = (13, 0),
  // k0 is 1.3 and k1 is 0.13, giving 1.3 * 0.3 / 0.13 = 3.
  double k0 = length(Vec{q.x / a, q.y / b});
  double k1 = length(Vec{q.x / (a * a), q.y / (b * b)});
  // At the centre both lengths are zero and the division would fail, so the depth to the nearest
  // side is returned.
  if (k1 == 0) return -std::min(a, b);
  return k0 * (k0 - 1) / k1;
}

// Signed distance from p (relative to the box's centre) to a box of half
// sides (bx, by) whose corners are quarter ellipses of radii (rx, ry).
double roundedBoxDistance(Vec p, double bx, double by, double rx, double ry) {
  // A stroke that eats the whole shape leaves the inner box without size; the huge distance
  // becomes zero coverage, so only stroke is seen. It also keeps the clamps below from an upper
  // limit under zero.
  if (bx <= 0 || by <= 0) return 1e9;  // nothing there
  // Inner radii arrive with the stroke width taken off and may be negative; they then become sharp
  // corners.
  rx = std::clamp(rx, 0.0, bx);
  ry = std::clamp(ry, 0.0, by);
  Vec a{std::abs(p.x), std::abs(p.y)};
  Vec corner{bx - rx, by - ry};
  if (a.x > corner.x && a.y > corner.y) return ellipseDistance(Vec{a.x - corner.x, a.y - corner.y}, rx, ry);
  return std::max(a.x - bx, a.y - by);
}

// The edge is spread over one pixel: a distance of 0 gives 0.5, and 0.25 inside gives 0.75.
double coverage(double distance) { return std::clamp(0.5 - distance, 0.0, 1.0); }

void fillRect(SDL_Renderer* r, int x, int y, int w, int h) {
  if (w <= 0 || h <= 0) return;
  SDL_Rect rect{x, y, w, h};
  SDL_RenderFillRect(r, &rect);
}

void setColour(SDL_Renderer* r, std::uint32_t c, Uint8 a) {
  SDL_SetRenderDrawColor(r, Uint8(c >> 16), Uint8(c >> 8), Uint8(c), a);
}

// A stroke of w pixels that still shows when it is thinner than one.
int strokePixels(float w) { return w <= 0 ? 0 : std::max(1, static_cast<int>(std::lround(w))); }

struct Snapped {
  int x0, y0, x1, y1;
  int w() const { return x1 - x0; }
  int h() const { return y1 - y0; }
};

Snapped snap(const PixelBox& b) {
  return Snapped{static_cast<int>(std::lround(b.x)), static_cast<int>(std::lround(b.y)),
                 static_cast<int>(std::lround(b.x + b.w)), static_cast<int>(std::lround(b.y + b.h))};
}

bool isCurved(const ShapePaint& p) {
  return p.form == ShapePaint::Form::Ellipse ||
         (p.form == ShapePaint::Form::RoundedRect && p.radiusX >= 0.5f && p.radiusY >= 0.5f);
}

}  // namespace

// Must use the same box, curve test and limit as paint, since the answer describes what paint will
// do.
bool ShapePainter::stretches(const ShapePaint& p) {
  Snapped b = snap(p.box);
  return isCurved(p) && long(b.w()) * long(b.h()) > MaxRasterPixels;
}

// The caller owns the surface returned; null means it could not be made.
SDL_Surface* rasteriseShape(const ShapeKey& k) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, k.width, k.height, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  bool ellipse = k.form == int(ShapePaint::Form::Ellipse);
  double bx = k.width / 2.0, by = k.height / 2.0;
  double rx = ellipse ? bx : k.radiusX4 / 4.0, ry = ellipse ? by : k.radiusY4 / 4.0;
  double sx = k.strokeX4 / 4.0, sy = k.strokeY4 / 4.0;
  bool stroked = sx > 0 || sy > 0;
  double fr = double(k.fill >> 16 & 0xFF), fg = double(k.fill >> 8 & 0xFF), fb = double(k.fill & 0xFF);
  double sr = double(k.stroke >> 16 & 0xFF), sg = double(k.stroke >> 8 & 0xFF), sb = double(k.stroke & 0xFF);

  for (int y = 0; y < k.height; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < k.width; ++x) {
      Vec p{x + 0.5 - bx, y + 0.5 - by};
      double outer = coverage(roundedBoxDistance(p, bx, by, rx, ry));
      // Coverage of the box inside the stroke. What outer has beyond it belongs to the stroke, so
      // outer 1 and inner 0.25 mix a quarter fill with three quarters stroke.
      double inner = stroked ? coverage(roundedBoxDistance(p, bx - sx, by - sy, rx - sx, ry - sy)) : outer;
      double fillPart = k.filled ? inner : 0;
      double strokePart = stroked ? outer - inner : 0;
      double a = fillPart + strokePart;
      if (a <= 0) {
        row[x] = 0;
        continue;
      }
      // Dividing by a keeps the colour straight: a half-covered edge pixel of a plain fill keeps
      // its full colour and gets alpha 128. The early exit above keeps a from being zero here.
      auto channel = [&](double f, double st) {
        return static_cast<Uint32>(std::lround(std::clamp((f * fillPart + st * strokePart) / a, 0.0, 255.0)));
      };
      Uint32 alpha = static_cast<Uint32>(std::lround(std::clamp(a, 0.0, 1.0) * 255));
      row[x] = alpha << 24 | channel(fr, sr) << 16 | channel(fg, sg) << 8 | channel(fb, sb);
    }
  }
  return s;
}

void ShapePainter::paint(SDL_Renderer* renderer, const ShapePaint& p) {
  Snapped b = snap(p.box);
  int x0 = b.x0, y0 = b.y0, x1 = b.x1, y1 = b.y1, w = b.w(), h = b.h();
  bool stroked = p.strokeX > 0 || p.strokeY > 0;
  if (w <= 0 || h <= 0 || (!p.fill && !stroked)) return;
  auto alpha = static_cast<Uint8>(std::lround(std::clamp(p.alpha, 0.0, 1.0) * 255));
  // Opaque fills need no blending, which is most of a software frame's cost.
  SDL_SetRenderDrawBlendMode(renderer, alpha == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);

  if (!isCurved(p)) {
    // At most half the side, rounded up, so the strips stay inside the box; when they meet, the
    // fill's size drops to zero or below and fillRect skips it.
    int sw = std::min(strokePixels(p.strokeX), (w + 1) / 2), sh = std::min(strokePixels(p.strokeY), (h + 1) / 2);
    if (stroked && (sw == 0 || sh == 0)) sw = std::max(sw, 1), sh = std::max(sh, 1);
    if (p.fill) {
      setColour(renderer, *p.fill, alpha);
      fillRect(renderer, x0 + sw, y0 + sh, w - 2 * sw, h - 2 * sh);
    }
    if (stroked) {
      setColour(renderer, p.stroke, alpha);
      fillRect(renderer, x0, y0, w, sh);
      fillRect(renderer, x0, y1 - sh, w, sh);
      // The side strips start below the top one, so they do not blend the corners a second time.
      fillRect(renderer, x0, y0 + sh, sw, h - 2 * sh);
      fillRect(renderer, x1 - sw, y0 + sh, sw, h - 2 * sh);
    }
    return;
  }

  // Very large shapes are drawn at a fraction of their size and stretched.
  double f = 1;
  // A 4096 by 4096 shape gives f = 2 and a 2048 by 2048 texture; radii and strokes shrink by f
  // too, so they look right once stretched.
  if (long(w) * long(h) > MaxRasterPixels) f = std::sqrt(double(long(w) * long(h)) / MaxRasterPixels);
  auto quarter = [f](float v) { return static_cast<int>(std::lround(std::max(0.0f, v) * 4 / f)); };
  ShapeKey key;
  key.form = int(p.form);
  key.width = std::max(1, static_cast<int>(std::lround(w / f)));
  key.height = std::max(1, static_cast<int>(std::lround(h / f)));
  // Capping first lets all radii beyond half the side share one key.
  key.radiusX4 = quarter(std::min(p.radiusX, w / 2.0f));
  key.radiusY4 = quarter(std::min(p.radiusY, h / 2.0f));
  key.strokeX4 = stroked ? std::max(2, quarter(p.strokeX)) : 0;  // at least half a pixel shows
  key.strokeY4 = stroked ? std::max(2, quarter(p.strokeY)) : 0;
  key.filled = p.fill.has_value();
  // Unused colours become 0 so they cannot split equal looks; the filled flag tells black from no
  // fill.
  key.fill = p.fill.value_or(0);
  key.stroke = stroked ? p.stroke : 0;

  const CachedTexture& t = cache_.get(key, [&] { return blendingTexture(renderer, rasteriseShape(key)); });
  if (!t.texture) return;
  SDL_Rect dst{x0, y0, w, h};
  // Set before each copy, because the texture may have been used last at another opacity.
  SDL_SetTextureAlphaMod(t.texture, alpha);
  SDL_RenderCopy(renderer, t.texture, nullptr, &dst);
}

}  // namespace lumora
