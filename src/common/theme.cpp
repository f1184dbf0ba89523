#include "common/theme.h"

namespace lumora::theme {

Colour subjectColour(const std::string& termMenuLabel) {
  if (termMenuLabel == "Mathematics") return Maths;
  if (termMenuLabel == "Scienc") return Science;
  if (termMenuLabel == "SocialStudies") return Social;
  return Neutral;
}

std::shared_ptr<Clip> makeButton(const std::string& label, double w, double h, Colour fill, Colour ink,
                                 double size) {
  auto b = std::make_shared<Clip>();
  auto panel = makeRect(w, h, fill, 18);
  panel->name = "panel";
  auto text = makeText(label, w, h, size, ink, TextField::Align::Centre);
  text->name = "label";
  text->bold = true;
  text->middle = true;
  b->addChild(panel);
  b->addChild(text);
  b->handCursor = true;
  return b;
}

std::shared_ptr<Clip> makeBackButton(double w, double h) {
  auto b = makeButton(BackText, w, h, Panel, Ink);
  if (auto panel = findAs<Shape>(*b, "panel")) {
    panel->stroke = Ink;
    panel->strokeWidth = 3;
  }
  return b;
}

std::shared_ptr<Clip> makeExitButton(double w, double h) {
  auto b = makeButton(ExitText, w, h, Wrong, InkOnDark);
  // A light rim keeps it apart from a band of a warm subject colour behind it.
  if (auto panel = findAs<Shape>(*b, "panel")) {
    panel->stroke = InkOnDark;
    panel->strokeWidth = 3;
  }
  return b;
}

std::shared_ptr<Shape> makeBackdrop(Colour c) {
  auto s = makeRect(1280, 720, c);
  s->name = "backdrop";
  return s;
}

std::shared_ptr<TextField> makeTitle(const std::string& text, Colour c) {
  auto t = makeText(text, 1280, 70, TitleSize, c, TextField::Align::Centre);
  t->name = "title";
  t->bold = true;
  t->y = 24;
  return t;
}

}  // namespace lumora::theme
