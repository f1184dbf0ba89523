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

namespace {

// A button whose panel has a rim, so it stands apart from what is behind it.
std::shared_ptr<Clip> makeRimmedButton(const char* label, double w, double h, Colour fill, Colour ink, Colour rim) {
  auto b = makeButton(label, w, h, fill, ink);
  if (auto panel = findAs<Shape>(*b, "panel")) {
    panel->stroke = rim;
    panel->strokeWidth = 3;
  }
  return b;
}

}  // namespace

std::shared_ptr<Clip> makeBackButton(double w, double h) { return makeRimmedButton(BackText, w, h, Panel, Ink, Ink); }

// The light rim keeps it apart from a band of a warm subject colour behind it.
std::shared_ptr<Clip> makeExitButton(double w, double h) {
  return makeRimmedButton(ExitText, w, h, Wrong, InkOnDark, InkOnDark);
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
