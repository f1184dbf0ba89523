#include "platform/display_nodes.h"

namespace lumora {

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
