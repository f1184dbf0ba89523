/*
 * Holds the positions of the shell's menu controls and builds its buttons and decoration. The box
 * functions turn a row number, counted from 0, into a place, and the button makers take such a box
 * for both size and position. The decoration makers each fill a layer that takes no touches, from
 * shared pieces: a coloured band, a prompt and the empty clip panel. A change to a shared constant
 * or piece therefore shows on several frames of the shell.
 */
#include "shell/shell_layout.h"

#include "common/theme.h"
#include "shell/shell_subjects.h"

namespace lumora::shell {
namespace {

constexpr double ColumnX = 110;
constexpr double ButtonW = 520;
constexpr double SignSize = 100;
// Comes to 660, which puts the signs 30 px right of the buttons.
constexpr double SignX = ColumnX + ButtonW + 30;

void placeAt(DisplayObject& o, Box b) {
  o.x = b.x;
  o.y = b.y;
}

// Decoration never takes touches: they fall through to the stage.
std::shared_ptr<Container> decorLayer(const char* name) {
  auto c = std::make_shared<Container>();
  c->name = name;
  c->touchEnabled = false;
  return c;
}

std::shared_ptr<TextField> prompt(const std::string& text, double x, double y, double w) {
  auto t = makeText(text, w, 44, theme::BodySize, theme::Ink);
  t->name = "prompt";
  t->x = x;
  t->y = y;
  t->middle = true;
  return t;
}

std::shared_ptr<DisplayObject> colouredBand(Colour c, const std::string& title) {
  auto layer = decorLayer("band");
  auto band = makeRect(1280, BandHeight, c);
  band->name = "bandFill";
  layer->addChild(band);
  auto t = theme::makeTitle(title, theme::InkOnDark);
  // Centres the title in the band by its own height, so a new BandHeight needs no change here.
  t->y = (BandHeight - t->height) / 2;
  t->middle = true;
  layer->addChild(t);
  return layer;
}

// The empty panel where vv plays its clips, with a hint on what fills it.
void addClipPanel(Container& layer, const std::string& hintText) {
  auto panel = makeRect(VideoPanel.w, VideoPanel.h, theme::Panel, 28);
  panel->name = "clipPanel";
  // OneShotClip draws its own panel from the same VideoPanel box, so the two must keep sharing it.
  panel->x = VideoPanel.x;
  panel->y = VideoPanel.y;
  panel->stroke = theme::Neutral;
  panel->strokeWidth = 2;
  layer.addChild(panel);
  auto hint =
      makeText(hintText, VideoPanel.w - 60, 160, theme::BodySize, theme::Neutral, TextField::Align::Centre, true);
  hint->name = "clipHint";
  hint->x = VideoPanel.x + 30;
  // The hint's box is 160 px high; half of the height left over goes above it.
  hint->y = VideoPanel.y + (VideoPanel.h - 160) / 2;
  hint->middle = true;
  layer.addChild(hint);
}

}  // namespace

// Rows start at 150, 310 and 470; a height of 120 leaves 40 px between buttons.
Box subjectButtonBox(int row) { return {ColumnX, 150 + 160.0 * row, ButtonW, 120}; }
// Ten px lower than the button, which centres a sign of 100 px beside a height of 120.
Box subjectSignBox(int row) { return {SignX, 160 + 160.0 * row, SignSize, SignSize}; }
// Rows start at 230 and 430, leaving 60 px between buttons 140 px high.
Box termButtonBox(int row) { return {ColumnX, 230 + 200.0 * row, ButtonW, 140}; }
// Here the sign needs 20 px to be centred beside the taller button.
Box termSignBox(int row) { return {SignX, 250 + 200.0 * row, SignSize, SignSize}; }

std::shared_ptr<Clip> makeMenuButton(const std::string& text, Box box, Colour colour) {
  auto b = theme::makeButton(text, box.w, box.h, colour, theme::InkOnDark, theme::TitleSize);
  placeAt(*b, box);
  return b;
}

std::shared_ptr<Clip> makeSignButton(const std::string& glyph, Box box, Colour colour) {
  auto b = theme::makeButton(glyph, box.w, box.h, theme::Panel, colour, theme::TitleSize);
  // Width and height are equal in the sign boxes above, so the ellipse comes out as a circle. The
  // colours are the reverse of a menu button's: a plain fill, with the subject's colour on glyph
  // and rim.
  if (auto panel = findAs<Shape>(*b, "panel")) {
    panel->form = Shape::Form::Ellipse;
    panel->stroke = colour;
    panel->strokeWidth = 5;
  }
  placeAt(*b, box);
  return b;
}

std::shared_ptr<Clip> makeBackButton() { return theme::makeBackButton(BackBox.w, BackBox.h); }

std::shared_ptr<Clip> makeExitButton() { return theme::makeExitButton(ExitBox.w, ExitBox.h); }

std::shared_ptr<DisplayObject> makeMainDecor() {
  auto layer = decorLayer("mainDecor");
  layer->addChild(theme::makeTitle("Choose a subject"));
  addClipPanel(*layer, std::string("Touch ") + PlayGlyph + " beside a subject to watch a short clip about it.");
  return layer;
}

std::shared_ptr<DisplayObject> makeTermMenuDecor(const std::string& termMenuLabel) {
  auto layer = decorLayer("termMenuDecor");
  const auto* subject = subjectOfMenu(termMenuLabel);
  // A label with no known subject is shown as the title itself.
  layer->addChild(colouredBand(theme::subjectColour(termMenuLabel), subject ? subject->displayName : termMenuLabel));
  // Buttons and signs together span 650 px, so the prompt reaches 20 px past them.
  layer->addChild(prompt("Choose a term to start its exam", ColumnX, 160, ButtonW + 150));
  addClipPanel(*layer, std::string("Touch ") + AskGlyph + " beside a term to find out about it.");
  return layer;
}

std::shared_ptr<DisplayObject> makeTermFrameDecor(const std::string& termMenuLabel, const std::string& title) {
  auto layer = decorLayer("termFrameDecor");
  layer->addChild(colouredBand(theme::subjectColour(termMenuLabel), title));
  // ExamHost adds this layer before anything else, so the note is never removed on completion: the
  // exam's clip is simply added above it.
  auto note = makeText("Opening the exam\u2026", 1280, 60, theme::BodySize, theme::Neutral, TextField::Align::Centre);
  note->name = "openingNote";
  note->y = 330;
  note->middle = true;
  layer->addChild(note);
  return layer;
}

}  // namespace lumora::shell
