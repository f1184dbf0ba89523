#pragma once
// Leaf objects of the display tree: shapes, text fields and images.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_object.h"

namespace lumora {

using Colour = std::uint32_t;  // 0xRRGGBB

class Shape : public DisplayObject {
 public:
  enum class Form { Rect, RoundedRect, Ellipse };
  const char* kind() const override { return "shape"; }
  std::optional<Rect> ownBounds() const override { return Rect{0, 0, width, height}; }
  std::optional<Rect> paintedBounds() const override { return ownBounds(); }  // strokes lie inside

  Drawn<Form> form{this, Form::Rect};
  Drawn<double> width{this, 0}, height{this, 0};
  Drawn<double> cornerRadius{this, 0};
  Drawn<Colour> fill{this, 0xFFFFFF};
  Drawn<bool> filled{this, true};
  Drawn<Colour> stroke{this, 0x000000};
  Drawn<double> strokeWidth{this, 0};
};

class TextField : public DisplayObject {
 public:
  enum class Align { Left, Centre, Right };
  const char* kind() const override { return "text"; }
  std::optional<Rect> ownBounds() const override { return Rect{0, 0, width, height}; }
  std::optional<Rect> paintedBounds() const override { return ownBounds(); }  // glyphs are cut to the box

  Drawn<std::string> text{this, {}};
  Drawn<double> width{this, 100}, height{this, 30};
  Drawn<double> fontSize{this, 24};
  Drawn<Colour> colour{this, 0x000000};
  Drawn<Align> align{this, Align::Left};
  Drawn<bool> wrap{this, false};
  Drawn<bool> bold{this, false};
  Drawn<bool> middle{this, false};  // centred vertically in its box
};

class Bitmap : public DisplayObject {
 public:
  const char* kind() const override { return "bitmap"; }
  std::optional<Rect> ownBounds() const override { return Rect{0, 0, width, height}; }
  // A side of 0 is drawn at the image's own size.
  std::optional<Rect> paintedBounds() const override;

  Drawn<std::shared_ptr<const std::vector<std::uint8_t>>> png{this, nullptr};  // decoded by the renderer
  Drawn<double> width{this, 0}, height{this, 0};
};

// Small builders used by app code to place controls.
std::shared_ptr<Shape> makeRect(double w, double h, Colour fill, double radius = 0);
std::shared_ptr<TextField> makeText(std::string text, double w, double h, double size, Colour colour,
                                    TextField::Align align = TextField::Align::Left, bool wrap = false);

}  // namespace lumora
