#include "app/render/renderer.h"

#include <algorithm>
#include <cmath>

#include "app/render/shape_painter.h"
#include "text/text_metrics.h"

namespace lumora {
namespace {

constexpr int MaxTextPixels = 512;  // largest font size drawn, in pixels
constexpr int MaxBlockSide = 8192;  // a text texture is cut off beyond this
constexpr double MinVisibleAlpha = 1.0 / 512;
constexpr int MaxGrowRounds = 4;  // then a whole frame

SDL_Color sdlColour(Colour c, double alpha) {
  auto a = static_cast<Uint8>(std::lround(std::clamp(alpha, 0.0, 1.0) * 255));
  return SDL_Color{static_cast<Uint8>(c >> 16), static_cast<Uint8>(c >> 8), static_cast<Uint8>(c), a};
}

// The local box (0, 0, w, h) of an object at output position (x, y) with
// scales (sx, sy), in output pixels, turned the right way round when a scale
// or a size is negative.
PixelBox pixelBox(double x, double y, double sx, double sy, double w, double h) {
  double x0 = x, x1 = x + w * sx, y0 = y, y1 = y + h * sy;
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  return PixelBox{static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0),
                  static_cast<float>(y1 - y0)};
}

// Nothing to draw: empty, off the output, or not a usable number (content is
// not trusted to hold sane sizes).
bool outside(const PixelBox& b, int outW, int outH) {
  if (!std::isfinite(b.x) || !std::isfinite(b.y) || !std::isfinite(b.w) || !std::isfinite(b.h)) return true;
  return b.w <= 0 || b.h <= 0 || b.x >= outW || b.y >= outH || b.x + b.w <= 0 || b.y + b.h <= 0;
}

// Far larger than any output: a plain rectangle is cut down to the output
// (its hidden edges change nothing); anything else is not drawn.
constexpr float MaxExtent = 1e6f;
bool tooLarge(const PixelBox& b) {
  return std::abs(b.x) > MaxExtent || std::abs(b.y) > MaxExtent || b.w > MaxExtent || b.h > MaxExtent;
}
PixelBox cutTo(const PixelBox& b, int outW, int outH) {
  float x0 = std::max(b.x, -16.0f), y0 = std::max(b.y, -16.0f);
  float x1 = std::min(b.x + b.w, outW + 16.0f), y1 = std::min(b.y + b.h, outH + 16.0f);
  return PixelBox{x0, y0, x1 - x0, y1 - y0};
}

// The whole pixels a box touches.
SDL_Rect outerPixels(const PixelBox& b) {
  SDL_Rect r{static_cast<int>(std::floor(b.x)), static_cast<int>(std::floor(b.y)), 0, 0};
  r.w = static_cast<int>(std::ceil(b.x + b.w)) - r.x;
  r.h = static_cast<int>(std::ceil(b.y + b.h)) - r.y;
  return r;
}

// The whole pixel a block placed at v starts on; a hair of rounding error
// must not move it a pixel back.
int wholePixel(double v) { return static_cast<int>(std::floor(v + 1e-3)); }

bool meets(const SDL_Rect& a, const SDL_Rect& b) { return SDL_HasIntersection(&a, &b) == SDL_TRUE; }

}  // namespace

Renderer::Renderer(SDL_Renderer* target, RenderOptions options)
    : target_(target),
      options_(std::move(options)),
      fonts_(options_.fontDir),
      texts_(options_.textCacheEntries, options_.textCacheBytes),
      images_(options_.imageCacheEntries),
      shapes_(options_.shapeCacheEntries, options_.shapeCacheBytes),
      pictures_(options_.pictureCacheEntries, options_.pictureCacheBytes) {}

Letterbox Renderer::viewFor(const Stage& stage, int outW, int outH) {
  return Letterbox::fit(stage.width, stage.height, outW, outH);
}

void Renderer::layOut(const Stage& stage, int outW, int outH) {
  outW_ = outW;
  outH_ = outH;
  view_ = viewFor(stage, outW_, outH_);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  view_.toOutput(0, 0, x0, y0);
  view_.toOutput(stage.width, stage.height, x1, y1);
  stageClip_ = SDL_Rect{static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)), 0, 0};
  stageClip_.w = static_cast<int>(std::lround(x1)) - stageClip_.x;
  stageClip_.h = static_cast<int>(std::lround(y1)) - stageClip_.y;
  lastStage_ = stage.serial();
  lastStageW_ = stage.width;
  lastStageH_ = stage.height;
}

const std::vector<SDL_Rect>& Renderer::draw(Stage& stage) {
  drawn_.clear();
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(target_, &w, &h) != 0) return drawn_;
  bool whole = fullFrames_ || wholeNext_ || w != outW_ || h != outH_ || stage.serial() != lastStage_ ||
               stage.width != lastStageW_ || stage.height != lastStageH_;
  Damage damage;
  if (!fullFrames_) damage = stage.takeDamage();
  if (!whole && damage.empty()) return drawn_;
  layOut(stage, w, h);
  if (whole || damage.all) {
    drawWhole(stage);
    wholeNext_ = false;
    drawn_.push_back(SDL_Rect{0, 0, w, h});
    return drawn_;
  }
  // What is drawn stretched must be redrawn whole: a rectangle that met such
  // a thing only in part grows over it and is drawn again, a few times at most.
  std::vector<SDL_Rect> areas = damagedOutput(damage);
  for (int round = 0; !areas.empty(); ++round) {
    stretchedMet_.clear();
    for (const auto& area : areas) drawArea(stage, area);
    if (stretchedMet_.empty()) break;
    if (round == MaxGrowRounds) {
      drawWhole(stage);
      drawn_.push_back(SDL_Rect{0, 0, w, h});
      return drawn_;
    }
    growOver(areas, stretchedMet_);
    mergeAreas(areas);
  }
  drawn_ = std::move(areas);
  SDL_RenderSetClipRect(target_, nullptr);
  return drawn_;
}

void Renderer::drawWhole(const Stage& stage) {
  SDL_RenderSetClipRect(target_, nullptr);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);  // the ground is opaque
  SDL_Color bar = sdlColour(options_.barColour, 1);
  SDL_SetRenderDrawColor(target_, bar.r, bar.g, bar.b, 255);
  SDL_RenderClear(target_);
  drawArea(stage, stageClip_);
  SDL_RenderSetClipRect(target_, nullptr);
}

// Paints the stage's ground and everything that meets the area, inside it only.
void Renderer::drawArea(const Stage& stage, const SDL_Rect& area) {
  frameClip_ = area;
  SDL_RenderSetClipRect(target_, &frameClip_);
  SDL_SetRenderDrawBlendMode(target_, SDL_BLENDMODE_NONE);
  SDL_Color bg = sdlColour(options_.stageColour, 1);
  SDL_SetRenderDrawColor(target_, bg.r, bg.g, bg.b, 255);
  SDL_RenderFillRect(target_, &frameClip_);
  // The stage itself is the fixed frame of reference (hit testing treats it so too).
  Place root{view_.offsetX, view_.offsetY, view_.scale, view_.scale, 1};
  for (const auto& child : stage.children()) drawObject(*child, root);
}

// The damaged stage rectangles as output pixels: widened to whole pixels and
// one more (shapes snap to pixels, smooth edges reach into the next one), cut
// to the stage, and merged where they overlap so much that one pass is cheaper.
std::vector<SDL_Rect> Renderer::damagedOutput(const Damage& damage) const {
  std::vector<SDL_Rect> out;
  for (const auto& r : damage.rects) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    view_.toOutput(r.x, r.y, x0, y0);
    view_.toOutput(r.x + r.w, r.y + r.h, x1, y1);
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1))) return {stageClip_};
    x0 = std::clamp(std::floor(x0) - 1, -1.0, double(outW_) + 1);
    y0 = std::clamp(std::floor(y0) - 1, -1.0, double(outH_) + 1);
    x1 = std::clamp(std::ceil(x1) + 1, -1.0, double(outW_) + 1);
    y1 = std::clamp(std::ceil(y1) + 1, -1.0, double(outH_) + 1);
    SDL_Rect box{int(x0), int(y0), int(x1 - x0), int(y1 - y0)}, cut{0, 0, 0, 0};
    if (SDL_IntersectRect(&box, &stageClip_, &cut)) out.push_back(cut);
  }
  mergeAreas(out);
  return out;
}

void Renderer::mergeAreas(std::vector<SDL_Rect>& out) {
  auto area = [](const SDL_Rect& r) { return std::int64_t(r.w) * r.h; };
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t i = 0; i < out.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < out.size() && !merged; ++j) {
        SDL_Rect both{0, 0, 0, 0};
        SDL_UnionRect(&out[i], &out[j], &both);
        if (area(both) * 4 > (area(out[i]) + area(out[j])) * 5) continue;
        out[i] = both;
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
        merged = true;
      }
  }
}

void Renderer::growOver(std::vector<SDL_Rect>& areas, const std::vector<SDL_Rect>& boxes) {
  for (auto& r : areas)
    for (const auto& b : boxes)
      if (meets(r, b)) {
        SDL_Rect both{0, 0, 0, 0};
        SDL_UnionRect(&r, &b, &both);
        r = both;
      }
}

// Something drawn stretched in this pass: when the pass redraws only part of
// it, its whole box (on the stage) must be redrawn.
void Renderer::drewStretched(const PixelBox& box) {
  SDL_Rect whole = outerPixels(box), cut{0, 0, 0, 0}, inside{0, 0, 0, 0};
  if (!SDL_IntersectRect(&whole, &stageClip_, &cut)) return;
  SDL_IntersectRect(&cut, &frameClip_, &inside);
  if (inside.x != cut.x || inside.y != cut.y || inside.w != cut.w || inside.h != cut.h) stretchedMet_.push_back(cut);
}

bool Renderer::meetsFrameClip(const PixelBox& b) const {
  return b.x < frameClip_.x + frameClip_.w && b.y < frameClip_.y + frameClip_.h && b.x + b.w > frameClip_.x &&
         b.y + b.h > frameClip_.y;
}

void Renderer::drawObject(const DisplayObject& obj, const Place& parent) {
  if (!obj.visible) return;
  double alpha = obj.alpha;
  Place at{parent.x + parent.sx * obj.x, parent.y + parent.sy * obj.y, parent.sx * obj.scaleX,
           parent.sy * obj.scaleY, parent.alpha * (std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 0.0)};
  if (at.alpha < MinVisibleAlpha || at.sx == 0 || at.sy == 0) return;
  if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.sx) || !std::isfinite(at.sy)) return;

  if (auto* s = dynamic_cast<const Shape*>(&obj)) drawShape(*s, at);
  else if (auto* t = dynamic_cast<const TextField*>(&obj)) drawText(*t, at);
  else if (auto* b = dynamic_cast<const Bitmap*>(&obj)) drawBitmap(*b, at);
  else if (auto* c = dynamic_cast<const Container*>(&obj))
    for (const auto& child : c->children()) drawObject(*child, at);
}

std::optional<ShapePaint> Renderer::shapePaint(const Shape& s, const Place& at) const {
  ShapePaint p;
  p.box = pixelBox(at.x, at.y, at.sx, at.sy, s.width, s.height);
  if (outside(p.box, outW_, outH_)) return std::nullopt;
  p.form = s.form == Shape::Form::Ellipse       ? ShapePaint::Form::Ellipse
           : s.form == Shape::Form::RoundedRect ? ShapePaint::Form::RoundedRect
                                                : ShapePaint::Form::Rect;
  if (tooLarge(p.box)) {
    if (p.form != ShapePaint::Form::Rect || s.strokeWidth > 0) return std::nullopt;
    p.box = cutTo(p.box, outW_, outH_);
  }
  if (!std::isfinite(s.cornerRadius) || !std::isfinite(s.strokeWidth)) return std::nullopt;
  p.radiusX = static_cast<float>(std::max(0.0, s.cornerRadius.get()) * std::abs(at.sx));
  p.radiusY = static_cast<float>(std::max(0.0, s.cornerRadius.get()) * std::abs(at.sy));
  if (s.filled) p.fill = s.fill & 0xFFFFFF;
  p.stroke = s.stroke & 0xFFFFFF;
  if (s.strokeWidth > 0) {
    p.strokeX = static_cast<float>(s.strokeWidth * std::abs(at.sx));
    p.strokeY = static_cast<float>(s.strokeWidth * std::abs(at.sy));
  }
  p.alpha = at.alpha;
  return p;
}

void Renderer::drawShape(const Shape& s, const Place& at) {
  auto p = shapePaint(s, at);
  if (!p || !meetsFrameClip(p->box)) return;
  if (ShapePainter::stretches(*p)) drewStretched(p->box);
  shapes_.paint(target_, *p);
}

void Renderer::clipTo(const PixelBox& b) {
  SDL_Rect box = outerPixels(b), clip{0, 0, 0, 0};
  if (!SDL_IntersectRect(&box, &frameClip_, &clip)) clip = SDL_Rect{0, 0, 0, 0};
  SDL_RenderSetClipRect(target_, &clip);
}

TextBlock Renderer::makeTextBlock(const TextKey& key, TTF_Font* font) {
  TextBlock block;
  // The same lines and spacing that lumora-pack's fit check measures.
  auto lines = textLines(font, key.text, key.wrapWidth);
  int skip = lineSkip(font);
  block.lineCount = static_cast<int>(lines.size());

  SDL_Color ink{static_cast<Uint8>(key.colour >> 16), static_cast<Uint8>(key.colour >> 8),
                static_cast<Uint8>(key.colour), 255};
  std::vector<SDL_Surface*> rendered(lines.size(), nullptr);
  int width = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    rendered[i] = TTF_RenderUTF8_Blended(font, lines[i].c_str(), ink);
    if (rendered[i]) width = std::max(width, rendered[i]->w);
  }
  width = std::min(width, MaxBlockSide);
  int height = std::min(block.lineCount * skip, MaxBlockSide);
  SDL_Surface* canvas = width > 0 && height > 0
                            ? SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888)
                            : nullptr;
  if (canvas) {
    // Transparent pixels of the ink's own colour, so that blending the lines in
    // leaves no dark fringe.
    SDL_FillRect(canvas, nullptr, SDL_MapRGBA(canvas->format, ink.r, ink.g, ink.b, 0));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      SDL_Surface* line = rendered[i];
      if (!line) continue;
      int x = key.align == int(TextField::Align::Centre)  ? (width - line->w) / 2
              : key.align == int(TextField::Align::Right) ? width - line->w
                                                          : 0;
      SDL_Rect dst{x, static_cast<int>(i) * skip, line->w, line->h};
      SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_BLEND);
      SDL_BlitSurface(line, nullptr, canvas, &dst);
    }
    block.texture = SDL_CreateTextureFromSurface(target_, canvas);
    if (block.texture) {
      SDL_SetTextureBlendMode(block.texture, SDL_BLENDMODE_BLEND);
      block.width = width;
      block.height = height;
    }
    SDL_FreeSurface(canvas);
  }
  for (auto* s : rendered)
    if (s) SDL_FreeSurface(s);
  return block;
}

std::optional<Renderer::TextPlan> Renderer::textPlan(const TextField& t, const Place& at) const {
  if (t.text.empty() || !(t.fontSize > 0) || !std::isfinite(t.fontSize)) return std::nullopt;
  TextPlan p;
  p.box = pixelBox(at.x, at.y, at.sx, at.sy, t.width, t.height);
  if (outside(p.box, outW_, outH_) || tooLarge(p.box)) return std::nullopt;
  // Glyphs are made at the largest whole pixel size not above the one shown:
  // the block then fits the box it was laid out for (as lumora-pack's fit
  // check measures it) and is copied one to one.
  double kx = std::abs(at.sx), ky = std::abs(at.sy);
  if (t.fontSize * ky < 0.5) return std::nullopt;
  p.pixelSize = shownPixelSize(t.fontSize, ky);
  bool capped = p.pixelSize > MaxTextPixels;
  p.pixelSize = std::min(p.pixelSize, MaxTextPixels);
  p.k = p.pixelSize / t.fontSize;
  p.stretched = capped || std::abs(kx - ky) > 1e-9 * ky;
  return p;
}

void Renderer::drawText(const TextField& t, const Place& at) {
  auto plan = textPlan(t, at);
  if (!plan || !meetsFrameClip(plan->box)) return;
  TTF_Font* font = fonts_.font(plan->pixelSize, t.bold);
  if (!font) return;
  double k = plan->k;
  TextKey key{t.text,
              plan->pixelSize,
              t.bold,
              t.colour & 0xFFFFFF,
              t.wrap ? std::max(1, int(std::floor(t.width * k))) : 0,
              int(t.align.get())};
  const TextBlock& block = texts_.get(key, [&] { return makeTextBlock(key, font); });
  if (!block.texture) return;

  const PixelBox& box = plan->box;
  // One to one, unless the scale differs across the axes (then stretched, and
  // redrawn whole whenever damage meets it).
  double w = plan->stretched ? block.width * std::abs(at.sx) / k : block.width;
  double h = plan->stretched ? block.height * std::abs(at.sy) / k : block.height;
  double x = t.align == TextField::Align::Centre  ? box.x + (box.w - w) / 2
             : t.align == TextField::Align::Right ? box.x + box.w - w
                                                  : box.x;
  double y = t.middle ? box.y + (box.h - h) / 2 : box.y;
  SDL_Rect dst{wholePixel(x), wholePixel(y), block.width, block.height};
  if (plan->stretched)
    dst = SDL_Rect{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                   static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
  if (plan->stretched) drewStretched(box);
  clipTo(box);
  SDL_SetTextureAlphaMod(block.texture, static_cast<Uint8>(std::lround(at.alpha * 255)));
  SDL_RenderCopy(target_, block.texture, nullptr, &dst);
  SDL_RenderSetClipRect(target_, &frameClip_);
}

std::optional<Renderer::PicturePlan> Renderer::picturePlan(const Bitmap& b, const Place& at) {
  if (!b.png) return std::nullopt;
  const auto& img = images_.get(b.png);
  if (!img.surface) return std::nullopt;
  double w = b.width > 0 ? b.width : img.width, h = b.height > 0 ? b.height : img.height;
  PixelBox box = pixelBox(at.x, at.y, at.sx, at.sy, w, h);
  if (outside(box, outW_, outH_) || tooLarge(box)) return std::nullopt;
  // Snapped to whole pixels as shapes are.
  PicturePlan p{&img, box, static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)), 0, 0, 0};
  p.w = static_cast<int>(std::lround(box.x + box.w)) - p.x;
  p.h = static_cast<int>(std::lround(box.y + box.h)) - p.y;
  if (p.w <= 0 || p.h <= 0) return std::nullopt;
  p.flip = (at.sx < 0 ? SDL_FLIP_HORIZONTAL : 0) | (at.sy < 0 ? SDL_FLIP_VERTICAL : 0);
  return p;
}

void Renderer::drawBitmap(const Bitmap& b, const Place& at) {
  auto p = picturePlan(b, at);
  if (!p || !meetsFrameClip(p->box)) return;
  const CachedTexture& scaled = pictures_.get(target_, *p->image, p->w, p->h, p->flip);
  if (!scaled.texture) return;
  if (PictureScaler::stretches(p->w, p->h)) drewStretched(p->box);
  SDL_Rect dst{p->x, p->y, p->w, p->h};
  SDL_SetTextureAlphaMod(scaled.texture, static_cast<Uint8>(std::lround(at.alpha * 255)));
  SDL_RenderCopy(target_, scaled.texture, nullptr, &dst);
}

}  // namespace lumora
