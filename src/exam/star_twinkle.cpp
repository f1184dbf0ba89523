#include "exam/star_twinkle.h"

#include <cmath>
#include <string>

#include "platform/display_nodes.h"

namespace lumora {
namespace {

constexpr double GlintSize = 20;
constexpr Colour GlintColour = 0xFFF6C7;

// A round dot that takes no touches.
std::shared_ptr<Shape> dot(double size, Colour colour) {
  auto d = makeRect(size, size, colour, size / 2);
  d->form = Shape::Form::Ellipse;
  d->touchEnabled = false;
  return d;
}

// A clip that draws `look` and holds `inner` above it, both placed so that
// they keep that order.
std::shared_ptr<Clip> clipAround(Factory look, const std::string& innerName, Factory inner) {
  auto c = std::make_shared<Clip>();
  c->touchEnabled = false;
  c->timeline().place("look", 1, 1, std::move(look));
  c->timeline().place(innerName, 1, 1, std::move(inner));
  return c;
}

}  // namespace

StarTwinkle::StarTwinkle() : Clip(Frames) {
  x = 46;  // the top right of the results star
  y = -6;
  touchEnabled = false;
  timeline().place("glint", 1, Frames, [] {
    return clipAround([] { return dot(GlintSize, GlintColour); }, "spark", [] {
      auto centre = [] {
        auto d = dot(6, 0xFFFFFF);
        d->x = d->y = (GlintSize - 6) / 2;
        return d;
      };
      return clipAround(centre, "replay", [] { return std::make_shared<ReplayGreatGrandparent>(); });
    });
  });
  // One soft pulse per pass: faint and small at frame 1, brightest halfway.
  for (int f = 1; f <= Frames; ++f) {
    double phase = std::sin(3.14159265358979 * (f - 1) / (Frames - 1));
    timeline().script(f, [this, phase] {
      if (auto* g = glint()) {
        g->alpha = 0.25 + 0.75 * phase;
        g->scaleX = g->scaleY = 0.6 + 0.4 * phase;
      }
    });
  }
}

DisplayObject* StarTwinkle::glint() const { return childByName("glint").get(); }

}  // namespace lumora
