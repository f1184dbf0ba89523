#pragma once
// Draws the display tree on an SDL renderer: a window's or a software one on a
// surface. The logical stage is scaled into the whole output with its aspect
// kept; positions and scales compose down the tree, alpha multiplies, and a
// hidden object is drawn with nothing inside it. The target keeps the last
// frame, and a frame redraws only what the stage reports damaged.
//
// Glyphs, pictures and curved shapes are made at the pixel size they are shown
// and copied one to one at whole pixels, so a frame that redraws a part draws
// the same pixels there as a whole frame. What must still be stretched (text
// under a scale that differs across the axes, pictures and shapes too large to
// keep at their size) is redrawn whole whenever a damaged rectangle meets it.
#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/font_book.h"
#include "app/render/image_cache.h"
#include "app/render/letterbox.h"
#include "app/render/picture_scaler.h"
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
  std::size_t pictureCacheEntries = 128;
  std::size_t pictureCacheBytes = std::size_t(96) << 20;
  std::size_t shapeCacheEntries = 256;
  std::size_t shapeCacheBytes = std::size_t(64) << 20;
};

class Renderer {
 public:
  // target stays owned by the caller and must outlive the renderer.
  explicit Renderer(SDL_Renderer* target, RenderOptions options = {});

  // Brings the frame in the target up to date with the stage: redraws the
  // rectangles the stage reports damaged since the last draw, or everything on
  // the first draw, for another stage, after invalidate() or when the output
  // size changed. Returns the output rectangles redrawn: empty when nothing
  // changed, and then there is nothing to present. The target must still hold
  // the frame drawn last; the caller presents.
  const std::vector<SDL_Rect>& draw(Stage& stage);
  // The target lost its pixels (a resize, an expose, a lost render target).
  void invalidate() { wholeNext_ = true; }
  // Every frame drawn whole and the stage's damage left alone: for tests and
  // benchmarks, which compare against it.
  void setFullFrames(bool on) { fullFrames_ = on; }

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
  std::size_t pictureCacheSize() const { return pictures_.cacheSize(); }

 private:
  struct Place {
    double x, y, sx, sy, alpha;
  };
  // How a text field is drawn at a place: the face's pixel size, the scale
  // that size stands for, and whether the block must be stretched.
  struct TextPlan {
    PixelBox box;
    int pixelSize = 0;
    double k = 1;
    bool stretched = false;
  };
  // A picture's place in whole output pixels, and the way it is mirrored.
  struct PicturePlan {
    const ImageCache::Image* image;
    PixelBox box;
    int x, y, w, h;
    int flip;
  };
  void drawObject(const DisplayObject& obj, const Place& parent);
  void drewStretched(const PixelBox& box);
  std::optional<ShapePaint> shapePaint(const Shape& s, const Place& at) const;
  std::optional<TextPlan> textPlan(const TextField& t, const Place& at) const;
  std::optional<PicturePlan> picturePlan(const Bitmap& b, const Place& at);
  void drawShape(const Shape& s, const Place& at);
  void drawText(const TextField& t, const Place& at);
  void drawBitmap(const Bitmap& b, const Place& at);
  TextBlock makeTextBlock(const TextKey& key, TTF_Font* font);
  void clipTo(const PixelBox& box);
  bool meetsFrameClip(const PixelBox& b) const;
  void layOut(const Stage& stage, int outW, int outH);
  void drawWhole(const Stage& stage);
  void drawArea(const Stage& stage, const SDL_Rect& area);
  std::vector<SDL_Rect> damagedOutput(const Damage& damage) const;
  static void mergeAreas(std::vector<SDL_Rect>& areas);
  static void growOver(std::vector<SDL_Rect>& areas, const std::vector<SDL_Rect>& boxes);

  SDL_Renderer* target_;
  RenderOptions options_;
  FontBook fonts_;
  TextCache texts_;
  ImageCache images_;
  ShapePainter shapes_;
  PictureScaler pictures_;
  Letterbox view_;
  SDL_Rect stageClip_{0, 0, 0, 0};
  SDL_Rect frameClip_{0, 0, 0, 0};  // what this pass redraws: the stage, or one damaged rectangle
  int outW_ = 0, outH_ = 0;
  std::uint64_t lastStage_ = 0;  // the serial of the stage drawn last
  double lastStageW_ = 0, lastStageH_ = 0;
  bool wholeNext_ = true;
  bool fullFrames_ = false;
  std::vector<SDL_Rect> drawn_;
  std::vector<SDL_Rect> stretchedMet_;  // boxes of what a pass drew stretched, and only in part
};

}  // namespace lumora
