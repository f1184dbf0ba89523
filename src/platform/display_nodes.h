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

  Form form = Form::Rect;
  double width = 0, height = 0;
  double cornerRadius = 0;
  Colour fill = 0xFFFFFF;
  bool filled = true;
  Colour stroke = 0x000000;
  double strokeWidth = 0;
};

class TextField : public DisplayObject {
 public:
  enum class Align { Left, Centre, Right };
  const char* kind() const override { return "text"; }
  std::optional<Rect> ownBounds() const override { return Rect{0, 0, width, height}; }

  std::string text;
  double width = 100, height = 30;
  double fontSize = 24;
  Colour colour = 0x000000;
  Align align = Align::Left;
  bool wrap = false;
  bool bold = false;
  bool middle = false;  // centred vertically in its box
};

class Bitmap : public DisplayObject {
 public:
  const char* kind() const override { return "bitmap"; }
  std::optional<Rect> ownBounds() const override { return Rect{0, 0, width, height}; }

  std::shared_ptr<const std::vector<std::uint8_t>> png;  // decoded by the renderer
  double width = 0, height = 0;
};

// Small builders used by app code to place controls.
std::shared_ptr<Shape> makeRect(double w, double h, Colour fill, double radius = 0);
std::shared_ptr<TextField> makeText(std::string text, double w, double h, double size, Colour colour,
                                    TextField::Align align = TextField::Align::Left, bool wrap = false);

}  // namespace lumora
