#pragma once
// Draws the display tree on an SDL renderer: a window's or a software one on a
// surface. The logical stage is scaled into the whole output with its aspect
// kept; positions and scales compose down the tree, alpha multiplies, and a
// hidden object is drawn with nothing inside it.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "app/render/font_book.h"
#include "app/render/image_cache.h"
#include "app/render/letterbox.h"
#include "app/render/shape_painter.h"
#include "app/render/text_cache.h"
#include "platform/display_nodes.h"
#include "platform/stage.h"

namespace lumora {

struct RenderOptions {
  std::string fontDir = DefaultFontDir;
  Colour stageColour = 0xFFFFFF;
  Colour barColour = 0x000000;  // the letterbox bars
  std::size_t textCacheEntries = 512;
  std::size_t textCacheBytes = std::size_t(48) << 20;
  std::size_t imageCacheEntries = 128;
  std::size_t shapeCacheEntries = 256;
  std::size_t shapeCacheBytes = std::size_t(64) << 20;
};

class Renderer {
 public:
  // target stays owned by the caller and must outlive the renderer.
  explicit Renderer(SDL_Renderer* target, RenderOptions options = {});

  // Draws the stage into the target's whole output; the caller presents.
  void draw(const Stage& stage);

  // The stage's place in the output at the last draw (or for this output size).
  const Letterbox& view() const { return view_; }
  static Letterbox viewFor(const Stage& stage, int outW, int outH);

  // The first trouble met with the fonts, and with a bitmap; empty while there is none.
  const std::string& fontProblem() const { return fonts_.problem(); }
  const std::string& imageProblem() const { return images_.problem(); }
  std::size_t textCacheSize() const { return texts_.size(); }
  std::size_t textCacheBytes() const { return texts_.bytes(); }
  int imageDecodes() const { return images_.decodeCount(); }
  std::size_t shapeCacheSize() const { return shapes_.cacheSize(); }
  std::size_t shapeCacheBytes() const { return shapes_.cacheBytes(); }

 private:
  struct Place {
    double x, y, sx, sy, alpha;
  };
  void drawObject(const DisplayObject& obj, const Place& parent);
  void drawShape(const Shape& s, const Place& at);
  void drawText(const TextField& t, const Place& at);
  void drawBitmap(const Bitmap& b, const Place& at);
  TextBlock makeTextBlock(const TextKey& key, TTF_Font* font);
  void clipTo(float x, float y, float w, float h);

  SDL_Renderer* target_;
  RenderOptions options_;
  FontBook fonts_;
  TextCache texts_;
  ImageCache images_;
  ShapePainter shapes_;
  Letterbox view_;
  SDL_Rect stageClip_{0, 0, 0, 0};
  int outW_ = 0, outH_ = 0;
};

}  // namespace lumora
