/*
 * Works out the box an image paints and builds ready-made shapes and text fields. The builders
 * write to objects that have no parent yet, so those writes damage no stage; the area is reported
 * once the object is added to a shown container.
 */
#include "platform/display_nodes.h"

namespace lumora {

namespace {
// The size a PNG file's header gives (its IHDR chunk comes first).
bool pngSize(const std::vector<std::uint8_t>& png, double& w, double& h) {
  if (png.size() < 24) return false;
  // PNG numbers are big-endian: bytes 0, 0, 1, 44 give 256 + 44 = 300.
  auto word = [&](std::size_t at) {
    return (std::uint32_t(png[at]) << 24) | (std::uint32_t(png[at + 1]) << 16) | (std::uint32_t(png[at + 2]) << 8) |
           std::uint32_t(png[at + 3]);
  };
  w = word(16);
  h = word(20);
  return true;
}
}  // namespace

std::optional<Rect> Bitmap::paintedBounds() const {
  double w = width, h = height;
  // Each side falls back by itself: width 50 and height 0 with a 200 by 80 image give 50 by 80.
  // Writing !(w > 0) also catches NaN.
  if (png.get() && (!(w > 0) || !(h > 0))) {
    double iw = 0, ih = 0;
    if (!pngSize(*png.get(), iw, ih)) return std::nullopt;  // not drawable either
    if (!(w > 0)) w = iw;
    if (!(h > 0)) h = ih;
  }
  return Rect{0, 0, w, h};
}

std::shared_ptr<Shape> makeRect(double w, double h, Colour fill, double radius) {
  auto s = std::make_shared<Shape>();
  s->width = w;
  s->height = h;
  s->fill = fill;
  s->cornerRadius = radius;
  s->form = radius > 0 ? Shape::Form::RoundedRect : Shape::Form::Rect;
  return s;
}

std::shared_ptr<TextField> makeText(std::string text, double w, double h, double size, Colour colour,
                                    TextField::Align align, bool wrap) {
  auto t = std::make_shared<TextField>();
  t->text = std::move(text);
  t->width = w;
  t->height = h;
  t->fontSize = size;
  t->colour = colour;
  t->align = align;
  t->wrap = wrap;
  return t;
}

}  // namespace lumora
