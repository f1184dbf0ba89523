/*
 * Assembles a figure from named shapes and poses it by looking those shapes up by name.
 * makePresenter sets the resting layout; posePresenter then works out mouth, eyes, right arm and
 * hand from fixed resting values, not from their current ones, so nothing drifts over repeated
 * frames. The names in the two functions must match, since a part that is not found is skipped.
 */
#include "shell/presenter_figure.h"

#include <cmath>

namespace lumora::shell {
namespace {

constexpr Colour Skin = 0xE9B98F;
constexpr Colour Hair = 0x3B2A1E;
constexpr Colour Trousers = 0x2E3440;
constexpr Colour Eye = 0x1B1B1F;
constexpr Colour Mouth = 0x8B2E2E;

// Where the parts rest; the pose moves some of them from here.
constexpr double MouthY = 122, MouthH = 8;
constexpr double HandX = 186, HandY = 96;
constexpr double EyeH = 18;

std::shared_ptr<Shape> part(const char* name, Shape::Form form, double x, double y, double w, double h, Colour c,
                            double radius = 0) {
  auto s = makeRect(w, h, c, radius);
  s->form = form;
  s->name = name;
  s->x = x;
  s->y = y;
  return s;
}

// Gives null when no child has the name or the child is not a Shape; the container remains the
// owner.
Shape* shapeNamed(Container& c, const char* name) { return dynamic_cast<Shape*>(c.childByName(name).get()); }

}  // namespace

std::shared_ptr<Container> makePresenter(Colour shirt) {
  using F = Shape::Form;
  auto p = std::make_shared<Container>();
  p->name = "presenter";
  p->touchEnabled = false;
  // Parts added later lie above earlier ones, so the body covers the tops of the legs and the hair
  // lies over the head.
  p->addChild(part("legLeft", F::RoundedRect, 62, 330, 40, 90, Trousers, 14));
  p->addChild(part("legRight", F::RoundedRect, 126, 330, 40, 90, Trousers, 14));
  p->addChild(part("armLeft", F::RoundedRect, 18, 186, 34, 128, shirt, 16));
  p->addChild(part("armRight", F::RoundedRect, 176, 186, 34, 128, shirt, 16));
  p->addChild(part("body", F::RoundedRect, 44, 170, 140, 180, shirt, 40));
  p->addChild(part("collar", F::RoundedRect, 94, 170, 40, 26, 0xFFFFFF, 10));
  p->addChild(part("head", F::Ellipse, 54, 30, 120, 130, Skin));
  p->addChild(part("hair", F::RoundedRect, 50, 22, 128, 46, Hair, 22));
  p->addChild(part("eyeLeft", F::Ellipse, 84, 80, 14, EyeH, Eye));
  p->addChild(part("eyeRight", F::Ellipse, 130, 80, 14, EyeH, Eye));
  p->addChild(part("mouth", F::RoundedRect, 94, MouthY, 40, MouthH, Mouth, 4));
  p->addChild(part("hand", F::Ellipse, HandX, HandY, 42, 42, Skin));
  return p;
}

void posePresenter(Container& presenter, int frame, PresenterPose pose) {
  if (auto* mouth = shapeNamed(presenter, "mouth")) {
    // Open and close every few frames while talking, like syllables.
    double open = pose.talking ? 4 + 10 * std::abs(std::sin(frame * 0.55)) : 0;
    mouth->height = MouthH + open;
    // Moving up by half of the opening keeps the mouth's middle at 126, whether it is 8 px high
    // when silent or up to 22 px when talking.
    mouth->y = MouthY - open / 2;
  }
  // The eyes are shut for the last 4 of every 60 frames, 56 to 59 first.
  bool blink = frame % 60 >= 56;
  for (const char* eye : {"eyeLeft", "eyeRight"})
    if (auto* e = shapeNamed(presenter, eye)) {
      e->height = blink ? 3 : EyeH;
      e->y = blink ? 80 + EyeH / 2 - 1 : 80;
    }
  auto* hand = shapeNamed(presenter, "hand");
  auto* arm = shapeNamed(presenter, "armRight");
  if (hand && arm) {
    hand->visible = pose.waving;
    // A raised arm ends in the waving hand; a lowered one hangs by the body.
    arm->y = pose.waving ? 120 : 186;
    arm->height = pose.waving ? 90 : 128;
    // Swings the hand between x 178 and 194.
    hand->x = HandX - 8 + 16 * (0.5 + 0.5 * std::sin(frame * 0.45));
    hand->y = HandY;
    // The arm is 34 px wide and the hand 42, so an offset of 4 keeps the arm centred under the
    // swinging hand.
    arm->x = pose.waving ? hand->x + 4 : 176;
  }
}

}  // namespace lumora::shell
