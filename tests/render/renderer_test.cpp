// The renderer drawn to a software surface and read back pixel by pixel.
#include "app/render/renderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "case_name.h"
#include "text/text_layout.h"
#include "text/text_metrics.h"
#include "render_fixture.h"

namespace lumora::testing {
namespace {

constexpr Colour Red = 0xFF0000;
// Tests that keep the default options expect untouched stage pixels to read back as this colour.
const Pixel White{255, 255, 255};

std::shared_ptr<Stage> makeStage() { return std::make_shared<Stage>(); }

std::shared_ptr<Shape> rectAt(double x, double y, double w, double h, Colour fill) {
  auto s = makeRect(w, h, fill);
  s->x = x;
  s->y = y;
  return s;
}

// --- the countdown bar: a clip whose horizontal scale is the share of time left

struct BarCase {
  int canvasW, canvasH;
  double scaleX;
};

class BarWidth : public ::testing::TestWithParam<BarCase> {};

// Counts the red pixels in one output row through the bar and compares them with the scaled
// length. At 1024x768 with scaleX 0.5 the stage scale is 0.8, so 400 * 0.5 * 0.8 = 160 pixels are
// expected.
TEST_P(BarWidth, FollowsScaleX) {
  const auto& c = GetParam();
  Canvas canvas(c.canvasW, c.canvasH);
  auto stage = makeStage();
  auto bar = std::make_shared<Container>();
  bar->name = "bar_mc";
  bar->x = 100;
  bar->y = 300;
  bar->addChild(rectAt(0, 0, 400, 20, Red));
  bar->scaleX = c.scaleX;
  stage->addChild(bar);
  canvas.draw(*stage);

  auto view = canvas.renderer().view();
  double ox = 0, oy = 0;
  // Stage y 310 is the middle of the bar, which spans 300 to 320, so rounding at the bar's top or
  // bottom edge cannot affect the row at these output sizes. At 1024x768 the point lands at x =
  // 80, y = 96 + 248 = 344.
  view.toOutput(100, 310, ox, oy);
  int row = static_cast<int>(oy);
  int red = canvas.count(rgb(Red), 0, row, canvas.width(), 1, 2);
  EXPECT_NEAR(red, 400 * c.scaleX * view.scale, 1.0) << "scaleX " << c.scaleX;
  // At scaleX 0 there is no left end to look at; the count above covers that case.
  if (c.scaleX > 0) {
    // The bar keeps its left end and shrinks towards it.
    EXPECT_TRUE(near(canvas.at(static_cast<int>(ox) + 1, row), rgb(Red), 2));
    // Sampling a pixel or two away from the computed edge leaves room for rounding of the edge
    // itself.
    EXPECT_TRUE(near(canvas.at(static_cast<int>(ox) - 2, row), White, 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, BarWidth,
                         ::testing::Values(BarCase{1280, 720, 1}, BarCase{1280, 720, 0.75}, BarCase{1280, 720, 0.5},
                                           BarCase{1280, 720, 0.1}, BarCase{1280, 720, 0},
                                           BarCase{1024, 768, 1}, BarCase{1024, 768, 0.5},
                                           BarCase{1920, 1080, 0.25}));

TEST(Renderer, ScalesComposeDownTheTree) {
  Canvas canvas;
  auto stage = makeStage();
  auto outer = std::make_shared<Container>();
  outer->x = 200;
  outer->y = 100;
  // The factors differ per axis, so swapping them or applying one to both would change the
  // measured size.
  outer->scaleX = 0.5;
  outer->scaleY = 2;
  auto inner = std::make_shared<Container>();
  inner->x = 100;  // 50 stage units to the right, through the outer scale
  inner->scaleX = 0.5;
  inner->addChild(rectAt(0, 0, 400, 10, Red));
  outer->addChild(inner);
  stage->addChild(outer);
  canvas.draw(*stage);

  // 400 * 0.5 * 0.5 = 100 wide from x = 250; 10 * 2 = 20 tall from y = 100.
  EXPECT_NEAR(canvas.count(rgb(Red), 0, 110, 1280, 1, 2), 100, 1);
  // Column 300 lies halfway along the expected span of 250 to 350, clear of both ends.
  EXPECT_NEAR(canvas.count(rgb(Red), 300, 0, 1, 720, 2), 20, 1);
  EXPECT_TRUE(near(canvas.at(251, 110), rgb(Red), 2));
  EXPECT_TRUE(near(canvas.at(248, 110), White, 2));
}

// --- visibility

TEST(Renderer, HiddenObjectsAndTheirSubtreesAreNotDrawn) {
  // The objects stand in separate places, so each check below points at one of them. The
  // grandchild two containers down is the control that shows nested subtrees do draw.
  Canvas canvas;
  auto stage = makeStage();
  auto hiddenLeaf = rectAt(10, 10, 50, 50, Red);
  hiddenLeaf->visible = false;
  auto hiddenParent = std::make_shared<Container>();
  hiddenParent->visible = false;
  hiddenParent->addChild(rectAt(100, 10, 50, 50, Red));
  auto shownParent = std::make_shared<Container>();
  auto grandchildParent = std::make_shared<Container>();
  grandchildParent->addChild(rectAt(200, 10, 50, 50, Red));
  shownParent->addChild(grandchildParent);
  auto hiddenText = makeText("hidden", 200, 40, 30, 0x000000);
  hiddenText->y = 200;
  hiddenText->visible = false;
  stage->addChild(hiddenLeaf);
  stage->addChild(hiddenParent);
  stage->addChild(shownParent);
  stage->addChild(hiddenText);
  canvas.draw(*stage);

  EXPECT_EQ(canvas.countNot(White, 10, 10, 50, 50), 0) << "hidden leaf drawn";
  EXPECT_EQ(canvas.countNot(White, 100, 10, 50, 50), 0) << "child of a hidden parent drawn";
  // 50 * 50 = 2500: the square must be filled to its last pixel, with no soft edge.
  EXPECT_EQ(canvas.count(rgb(Red), 200, 10, 50, 50, 2), 2500) << "visible subtree not drawn";
  EXPECT_EQ(canvas.countNot(White, 0, 200, 300, 40), 0) << "hidden text drawn";

  // Shown again, it draws again.
  hiddenParent->visible = true;
  // The same canvas draws again, so the renderer has to notice a flag that changed on the parent,
  // not on the rectangle that reappears.
  canvas.draw(*stage);
  EXPECT_EQ(canvas.count(rgb(Red), 100, 10, 50, 50, 2), 2500);
}

// --- alpha

struct AlphaCase {
  double parentAlpha, childAlpha;
};

class AlphaBlend : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(AlphaBlend, MultipliesDownTheTreeAndBlendsOverWhatIsBelow) {
  const auto& c = GetParam();
  Canvas canvas;
  auto stage = makeStage();
  auto parent = std::make_shared<Container>();
  parent->alpha = c.parentAlpha;
  auto child = rectAt(100, 100, 100, 100, Red);
  child->alpha = c.childAlpha;
  parent->addChild(child);
  stage->addChild(parent);
  canvas.draw(*stage);

  double a = c.parentAlpha * c.childAlpha;
  int other = static_cast<int>(std::lround(255 * (1 - a)));  // red over white: green and blue fade
  EXPECT_TRUE(near(canvas.at(150, 150), Pixel{255, other, other}, 3))
      << canvas.at(150, 150) << " for alpha " << a;
}

INSTANTIATE_TEST_SUITE_P(Alphas, AlphaBlend,
                         ::testing::Values(AlphaCase{1, 1}, AlphaCase{1, 0.5}, AlphaCase{0.5, 1}, AlphaCase{0.5, 0.5},
                                           AlphaCase{0.25, 0.8}, AlphaCase{0, 1}, AlphaCase{1, 0}));

TEST(Renderer, TextAndShapesFadeWithTheirParent) {
  Canvas canvas;
  auto stage = makeStage();
  auto parent = std::make_shared<Container>();
  parent->alpha = 0.5;
  auto text = makeText("MMMMMMMM", 400, 60, 48, 0x000000);
  // Large bold strokes have pixels the glyph covers fully. Thin strokes might have nothing but
  // soft edge pixels, and the darkest one would then be lighter than the alpha alone explains.
  text->bold = true;
  parent->addChild(text);
  stage->addChild(parent);
  canvas.draw(*stage);
  int darkest = 255;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 400; ++x) darkest = std::min(darkest, canvas.at(x, y).luma());
  // Black at half opacity over white gives 255 * 0.5, or about 128. A lower value would mean the
  // parent's alpha did not reach the text, a higher one that it was applied more than once.
  EXPECT_NEAR(darkest, 128, 6) << "half-transparent black text over white";
}

// --- the four states of an answer option, built from the primitives an option uses

struct OptionLook {
  const char* state;
  Colour fill;
  Colour stroke;
  double strokeWidth;
  Colour labelColour;
  std::string mark;  // drawn at the option's left end
  Colour markColour;
};

// The correct and wrong looks share a stroke width and a label colour, so they differ in fill,
// stroke colour and mark. The neutral look has an empty mark, which the tests take as the sign
// that the mark's box must stay clear.
const OptionLook OptionLooks[] = {
    {"neutral", 0xFFFFFF, 0x5A5F6B, 2, 0x1B1B1F, "", 0},
    {"chosen", 0x3B4CCA, 0x1B1B1F, 4, 0xFFFFFF, "\u25CF", 0xFFFFFF},
    {"correct", 0xDDF2E2, 0x1E7D3A, 8, 0x1B1B1F, "\u2713", 0x1E7D3A},
    {"wrong", 0xF8DCDA, 0xB3261E, 8, 0x1B1B1F, "\u2717", 0xB3261E},
};

// In stage units. The fill, stroke and mark checks use these numbers directly as pixel positions,
// which holds on a 1280x720 canvas, where one unit is one pixel.
constexpr double OptX = 100, OptY = 100, OptW = 600, OptH = 120;

// The panel is added first so that the texts lie on top of it. Inside the option the mark's box
// spans x 20 to 100 and the label's 120 to 520, which leaves 520 to 600 free of text for sampling
// the plain fill.
std::shared_ptr<Container> makeOption(const OptionLook& look) {
  auto option = std::make_shared<Container>();
  option->x = OptX;
  option->y = OptY;
  auto panel = makeRect(OptW, OptH, look.fill, 24);
  panel->stroke = look.stroke;
  panel->strokeWidth = look.strokeWidth;
  auto mark = makeText(look.mark, 80, OptH, 60, look.markColour, TextField::Align::Centre);
  mark->x = 20;
  mark->middle = true;
  mark->bold = true;
  auto label = makeText("Seven apples", 400, OptH, 36, look.labelColour);
  label->x = 120;
  label->middle = true;
  option->addChild(panel);
  option->addChild(mark);
  option->addChild(label);
  return option;
}

// Returns the whole canvas row by row. Two results can be compared index by index as long as both
// canvases have the same size.
std::vector<Pixel> drawOption(const OptionLook& look, Canvas& canvas) {
  auto stage = makeStage();
  stage->addChild(makeOption(look));
  canvas.draw(*stage);
  std::vector<Pixel> pixels;
  for (int y = 0; y < canvas.height(); ++y)
    for (int x = 0; x < canvas.width(); ++x) pixels.push_back(canvas.at(x, y));
  return pixels;
}

RenderOptions tintedStage() {
  RenderOptions o;
  o.stageColour = 0xF4F1EA;  // not the neutral fill, so the neutral panel shows
  return o;
}

// Samples one option per fresh canvas, so no pixels carry over from the look before. The positions
// are chosen so that fill, stroke, mark and label are each read where the others do not interfere.
TEST(OptionStates, EachDrawsItsFillStrokeAndMark) {
  for (const auto& look : OptionLooks) {
    SCOPED_TRACE(look.state);
    Canvas canvas(1280, 720, tintedStage());
    drawOption(look, canvas);
    // Fill: inside the panel, clear of the stroke and the texts.
    EXPECT_TRUE(near(canvas.at(int(OptX + OptW - 40), int(OptY + OptH / 2)), rgb(look.fill), 2))
        << canvas.at(int(OptX + OptW - 40), int(OptY + OptH / 2));
    // Stroke: on the straight top edge, inside the box, within the stroke width.
    int strokeRow = int(OptY + look.strokeWidth / 2);
    // The sample is taken halfway through the stroke: row 101 for the neutral width of 2, row 104
    // for the width of 8, whose stroke fills rows 100 to 107.
    EXPECT_TRUE(near(canvas.at(int(OptX + OptW / 2), strokeRow), rgb(look.stroke), 2))
        << canvas.at(int(OptX + OptW / 2), strokeRow);
    // Nothing outside the option's box.
    EXPECT_TRUE(near(canvas.at(int(OptX + OptW / 2), int(OptY - 2)), rgb(0xF4F1EA), 2));
    // Mark: ink of the mark's colour in the mark's box when there is a mark.
    int markInk = canvas.count(rgb(look.markColour), int(OptX + 20), int(OptY + 10), 80, int(OptH - 20), 30);
    // The counted area is inset 10 rows from the panel's top and bottom because the correct and
    // wrong marks have the colour of their stroke. The stroke is at most 8 wide, so it stays
    // outside the area and cannot pass for a mark.
    if (look.mark.empty()) EXPECT_EQ(canvas.countNot(rgb(look.fill), int(OptX + 20), int(OptY + 10), 80, int(OptH - 20)), 0);
    else EXPECT_GT(markInk, 100);
    // Label ink.
    EXPECT_GT(canvas.count(rgb(look.labelColour), int(OptX + 120), int(OptY), 400, int(OptH), 40), 100);
  }
}

// The states must be told apart without colour. The hardest pair is correct and wrong: their fills
// have luma 233 and 228 and their strokes 88 and 79, gaps below the threshold of 24, so that pair
// has to differ through the shape of its marks.
TEST(OptionStates, AllFourDifferAlsoInGrey) {
  std::vector<std::vector<int>> greys;
  for (const auto& look : OptionLooks) {
    Canvas canvas(640, 360, tintedStage());  // half size: the same at another scale
    auto px = drawOption(look, canvas);
    std::vector<int> g;
    for (auto p : px) g.push_back(p.luma());
    greys.push_back(std::move(g));
  }
  for (std::size_t a = 0; a < greys.size(); ++a)
    for (std::size_t b = a + 1; b < greys.size(); ++b) {
      // Counts positions whose grey differs by more than 24 of 255. More than 100 such pixels are
      // needed, so a few stray edge pixels do not make two states distinct.
      int differing = 0;
      for (std::size_t i = 0; i < greys[a].size(); ++i) differing += std::abs(greys[a][i] - greys[b][i]) > 24;
      EXPECT_GT(differing, 100) << OptionLooks[a].state << " vs " << OptionLooks[b].state;
    }
}

TEST(Shapes, EllipseAndRoundedCornersLeaveTheCornersClear) {
  Canvas canvas;
  auto stage = makeStage();
  auto ellipse = rectAt(100, 100, 200, 100, Red);
  ellipse->form = Shape::Form::Ellipse;
  auto rounded = rectAt(400, 100, 200, 100, Red);
  rounded->form = Shape::Form::RoundedRect;
  rounded->cornerRadius = 30;
  auto outlineOnly = rectAt(700, 100, 200, 100, Red);
  outlineOnly->filled = false;
  outlineOnly->stroke = 0x0000FF;
  outlineOnly->strokeWidth = 6;
  stage->addChild(ellipse);
  stage->addChild(rounded);
  stage->addChild(outlineOnly);
  canvas.draw(*stage);

  EXPECT_TRUE(near(canvas.at(200, 150), rgb(Red)));        // ellipse centre
  // (103, 103) is inside the bounding box but outside the curve: (97 / 100)^2 + (47 / 50)^2 is
  // about 1.82, and the ellipse ends at 1.
  EXPECT_TRUE(near(canvas.at(103, 103), White));           // ellipse corner
  // Two pixels from the tip the curve is steep and its edge is blended, hence the wide tolerance.
  EXPECT_TRUE(near(canvas.at(102, 150), rgb(Red), 40));    // ellipse left end
  // The corner's circle is centred on (430, 130) with radius 30. This point is about 38 away from
  // the centre, so it must stay clear, while (430, 102) lies where the straight edge begins.
  EXPECT_TRUE(near(canvas.at(403, 103), White));           // rounded corner
  EXPECT_TRUE(near(canvas.at(430, 102), rgb(Red), 2));     // rounded top edge past the corner
  EXPECT_TRUE(near(canvas.at(800, 150), White));           // unfilled inside
  EXPECT_TRUE(near(canvas.at(800, 103), rgb(0x0000FF)));   // stroke inside the box
  EXPECT_TRUE(near(canvas.at(800, 98), White));            // and not outside it
  // About the area of an ellipse, pi * 100 * 50.
  EXPECT_NEAR(canvas.count(rgb(Red), 100, 100, 200, 100, 60), 15708, 300);
}

// --- text

constexpr const char* LongText =
    "Count the apples in each basket, then add the two numbers together and write the total in the box below.";

struct WrapCase {
  const char* what;
  int canvasW, canvasH;
  double parentScale;
};

class TextWrap : public ::testing::TestWithParam<WrapCase> {};

// Renders the same field with a long text, a short one and a long one without wrapping, then
// compares the ink boxes. The field is 300 wide from x = 200, so the ink must end by 500, with one
// unit allowed for rounding.
TEST_P(TextWrap, StaysInsideItsWidthAndTakesMoreLinesWhenLonger) {
  const auto& c = GetParam();
  // Draws one text on its own canvas and returns its ink box in the coordinates of the holder.
  // That lets one set of limits serve every output size and parent scale in the table.
  auto inkOf = [&](const std::string& text, bool wrap) {
    RenderOptions o;
    o.barColour = 0xFFFFFF;  // only the text's ink differs from white
    Canvas canvas(c.canvasW, c.canvasH, o);
    auto stage = makeStage();
    auto holder = std::make_shared<Container>();
    holder->scaleX = holder->scaleY = c.parentScale;
    auto field = makeText(text, 300, 400, 24, 0x000000, TextField::Align::Left, wrap);
    field->x = 200;
    field->y = 100;
    holder->addChild(field);
    stage->addChild(holder);
    canvas.draw(*stage);
    auto box = canvas.inkBox(White);
    // Back to stage units.
    auto v = canvas.renderer().view();
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    v.toStage(box.x, box.y, x0, y0);
    v.toStage(box.x + box.w, box.y + box.h, x1, y1);
    // The holder sits at the origin, so dividing by its scale is enough to undo it. At 0.5 the
    // field's x of 200 appears at stage x 100, and 100 / 0.5 gives 200 again.
    return Rect{x0 / c.parentScale, y0 / c.parentScale, (x1 - x0) / c.parentScale, (y1 - y0) / c.parentScale};
  };
  Rect wrapped = inkOf(LongText, true);
  Rect shortOne = inkOf("Four apples.", true);
  Rect unwrapped = inkOf(LongText, false);

  EXPECT_GE(wrapped.x, 200 - 1);
  EXPECT_LE(wrapped.x + wrapped.w, 500 + 1) << "wrapped text draws past its width";
  EXPECT_GT(wrapped.w, 200) << "lines should fill most of the width";
  EXPECT_GT(wrapped.h, 3 * 24) << "a long text takes several lines";
  EXPECT_LT(shortOne.h, 2 * 24) << "a short text takes one line";
  EXPECT_LE(unwrapped.x + unwrapped.w, 500 + 1) << "text is clipped to its box";
  EXPECT_LT(unwrapped.h, 2 * 24) << "text without wrap stays on one line";
}

INSTANTIATE_TEST_SUITE_P(Outputs, TextWrap,
                         ::testing::Values(WrapCase{"stage size", 1280, 720, 1}, WrapCase{"four by three", 1024, 768, 1},
                                           WrapCase{"scaled parent", 1280, 720, 0.5},
                                           WrapCase{"large window", 1920, 1080, 1}),
                         [](const ::testing::TestParamInfo<WrapCase>& p) { return caseName(p.param.what); });

// Feeds layoutLines a measure backed by the loaded font instead of a made-up one, and checks the
// returned lines with that same measure.
TEST(Text, LinesMeasuredWithTheRealFontFitTheWidth) {
  ensureSdl();
  FontBook fonts(DefaultFontDir);
  for (int size : {12, 24, 37}) {
    TTF_Font* font = fonts.font(size, false);
    ASSERT_NE(font, nullptr) << fonts.problem();
    auto measure = [font](std::string_view s) {
      int w = 0, h = 0;
      // The view is copied into a string because SDL_ttf reads up to a terminating zero, which a
      // string_view need not have.
      TTF_SizeUTF8(font, std::string(s).c_str(), &w, &h);
      return double(w);
    };
    for (double width : {80.0, 200.0, 333.0}) {
      // The added last word has 35 characters and no space. Where it is wider than the limit, the
      // check below can hold only if the word itself is broken across lines.
      auto lines = layoutLines(std::string(LongText) + " Supercalifragilisticexpialidocious!", true, width, measure);
      EXPECT_GT(lines.size(), 1u);
      for (const auto& l : lines) EXPECT_LE(measure(l), width) << "size " << size << ": '" << l << "'";
    }
  }
}

// The box spans 100 to 500 across and 100 to 300 down, so its centre is (300, 200). Left and right
// positions depend on the width of the word, hence their tolerance of 60; a centred word does not,
// and gets 3. The accepted ranges, 90 to 210, 297 to 303 and 390 to 510, do not overlap, so one
// alignment cannot pass for another.
struct AlignCase {
  TextField::Align align;
  bool middle;
  double expectCentreX, expectCentreY;  // of the ink, in stage units
  double toleranceX;
};

class TextAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlign, PlacesTheInkInItsBox) {
  const auto& c = GetParam();
  Canvas canvas;
  auto stage = makeStage();
  auto field = makeText("Next", 400, 200, 40, 0x000000, c.align);
  field->x = 100;
  field->y = 100;
  field->middle = c.middle;
  stage->addChild(field);
  canvas.draw(*stage);
  auto ink = canvas.inkBox(White);
  // An empty canvas gives a box of width 0, whose centre would mean nothing, so the test stops
  // here.
  ASSERT_GT(ink.w, 0);
  EXPECT_NEAR(ink.x + ink.w / 2.0, c.expectCentreX, c.toleranceX);
  // The tolerance of 14 also keeps the vertical cases apart: 111 to 139 for a line at the top, 186
  // to 214 for one in the middle.
  EXPECT_NEAR(ink.y + ink.h / 2.0, c.expectCentreY, 14);
}

INSTANTIATE_TEST_SUITE_P(Aligns, TextAlign,
                         ::testing::Values(AlignCase{TextField::Align::Left, false, 150, 125, 60},
                                           AlignCase{TextField::Align::Centre, false, 300, 125, 3},
                                           AlignCase{TextField::Align::Right, false, 450, 125, 60},
                                           AlignCase{TextField::Align::Centre, true, 300, 200, 3}));

// At any window size a text shows the face's own glyphs at the size it is
// made at, pixel for pixel: no column lost or doubled by a stretch.
class TextPixels : public ::testing::TestWithParam<std::pair<int, int>> {};

// Draws a line through the renderer, makes the same line directly with SDL_ttf, and compares the
// two ink boxes pixel by pixel. Both start at their own ink's corner, so the test judges the
// glyphs and not the exact place where the line lands.
TEST_P(TextPixels, AreTheFacesOwnGlyphsAtTheShownSize) {
  auto [w, h] = GetParam();
  constexpr const char* Words = "False movement concentration";
  RenderOptions o;
  o.barColour = 0xFFFFFF;  // only the text's ink differs from white
  Canvas canvas(w, h, o);
  auto stage = makeStage();
  auto field = makeText(Words, 900, 60, 28, 0x000000);
  // A fractional position would smear the glyphs over neighbouring pixels if the text were drawn
  // there without snapping to whole ones.
  field->x = 101.3;
  field->y = 77.6;
  stage->addChild(field);
  canvas.draw(*stage);

  // The same line blended onto white by hand.
  FontBook fonts(DefaultFontDir);
  // The reference needs the pixel size for this output's scale, which differs from the field's 28
  // when the window is not at scale 1. The view is read after the draw.
  TTF_Font* font = fonts.font(shownPixelSize(28, canvas.renderer().view().scale), false);
  ASSERT_NE(font, nullptr) << fonts.problem();
  SDL_Surface* line = TTF_RenderUTF8_Blended(font, Words, SDL_Color{0, 0, 0, 255});
  ASSERT_NE(line, nullptr);
  // This canvas serves as a plain pixel buffer; its renderer draws nothing. The line goes in at
  // (2, 2), which leaves a two-pixel border so that ink at its edge is not cut off.
  Canvas reference(line->w + 4, line->h + 4);
  SDL_FillRect(reference.surface(), nullptr, 0xFFFFFFFF);
  SDL_Rect at{2, 2, line->w, line->h};
  // The line's soft edges are held in its alpha channel, so they must be blended onto the white
  // rather than copied over it.
  SDL_SetSurfaceBlendMode(line, SDL_BLENDMODE_BLEND);
  SDL_BlitSurface(line, nullptr, reference.surface(), &at);
  SDL_FreeSurface(line);

  // Tolerance 0 counts even the faintest edge pixel as ink. A looser value could drop different
  // columns from the two boxes and misalign the comparison.
  SDL_Rect drawn = canvas.inkBox(White, 0), made = reference.inkBox(White, 0);
  ASSERT_GT(made.w, 0);
  EXPECT_EQ(drawn.w, made.w) << "ink columns";
  EXPECT_EQ(drawn.h, made.h) << "ink rows";
  int differing = 0;
  for (int y = 0; y < made.h; ++y)
    for (int x = 0; x < made.w; ++x)
      differing += !near(canvas.at(drawn.x + x, drawn.y + y), reference.at(made.x + x, made.y + y), 2);
  EXPECT_EQ(differing, 0) << "of " << made.w * made.h << " pixels";
}

INSTANTIATE_TEST_SUITE_P(Outputs, TextPixels,
                         ::testing::Values(std::pair{1280, 720}, std::pair{1024, 768}, std::pair{1001, 603},
                                           std::pair{1366, 768}, std::pair{500, 850}, std::pair{1920, 1080}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& p) {
                           // Parameter names may hold letters, digits and underscores, so the
                           // sizes are joined with an x, as in 1280x720.
                           return std::to_string(p.param.first) + "x" + std::to_string(p.param.second);
                         });

// Both boxes span x 100 to 500. Ink is required in the 20 columns at the aligned edge and
// forbidden towards the other end, so a word that was centred or stretched across the box would
// fail.
TEST(Text, LeftAndRightInkHugTheirEdges) {
  Canvas canvas;
  auto stage = makeStage();
  auto left = makeText("Back", 400, 60, 40, 0x000000, TextField::Align::Left);
  left->x = 100;
  auto right = makeText("Exit", 400, 60, 40, 0x000000, TextField::Align::Right);
  right->x = 100;
  right->y = 300;
  stage->addChild(left);
  stage->addChild(right);
  canvas.draw(*stage);
  EXPECT_GT(canvas.countNot(White, 100, 0, 20, 60), 0);
  EXPECT_EQ(canvas.countNot(White, 400, 0, 100, 60), 0);
  EXPECT_GT(canvas.countNot(White, 480, 300, 20, 60), 0);
  EXPECT_EQ(canvas.countNot(White, 100, 300, 200, 60), 0);
}

// A font that cannot be opened must not stop the draw: the rectangle added after the text still
// has to appear in full, and the problem text must name the file that was tried.
TEST(Text, MissingFontsDrawNoTextButEverythingElse) {
  RenderOptions o;
  o.fontDir = "/nonexistent-fonts";
  Canvas canvas(1280, 720, o);
  auto stage = makeStage();
  stage->addChild(makeText("Hello", 400, 60, 40, 0x000000));
  stage->addChild(rectAt(500, 0, 50, 50, Red));
  canvas.draw(*stage);
  canvas.draw(*stage);  // tried once, not on every frame
  EXPECT_EQ(canvas.countNot(White, 0, 0, 400, 60), 0);
  EXPECT_EQ(canvas.count(rgb(Red), 500, 0, 50, 50, 2), 2500);
  EXPECT_NE(canvas.renderer().fontProblem().find("/nonexistent-fonts/DejaVuSans.ttf"), std::string::npos);
}

// Shows 200 different texts with room for 16, so entries have to be dropped along the way. Both
// limits are checked after each draw, which also catches a cache that overshoots and trims later.
TEST(TextCache, StaysWithinItsBoundsOverManyTexts) {
  RenderOptions o;
  o.textCacheEntries = 16;
  o.textCacheBytes = 400 * 1024;
  Canvas canvas(1280, 720, o);
  auto stage = makeStage();
  auto field = makeText("", 600, 60, 40, 0x000000);
  stage->addChild(field);
  for (int i = 0; i < 200; ++i) {
    field->text = "Question " + std::to_string(i);
    canvas.draw(*stage);
    EXPECT_LE(canvas.renderer().textCacheSize(), 16u);
    EXPECT_LE(canvas.renderer().textCacheBytes(), 400u * 1024);
  }
  // What is drawn is the latest text, not a stale texture.
  auto before = canvas.inkBox(White);
  // A single letter is far narrower than the last text, "Question 199". A reused texture, or old
  // ink left uncleared beside the new letter, would keep the box wide.
  field->text = "Q";
  canvas.draw(*stage);
  EXPECT_LT(canvas.inkBox(White).w, before.w);
}

// A rounded shape that changes width from frame to frame needs a new picture at each size. The
// limits of 8 entries and 256 KiB must hold over the whole shrink, not just at its end.
TEST(ShapeCache, AShrinkingRoundedBarKeepsMemoryFlat) {
  RenderOptions o;
  o.shapeCacheEntries = 8;
  o.shapeCacheBytes = 256 * 1024;
  Canvas canvas(1280, 720, o);
  auto stage = makeStage();
  auto bar = std::make_shared<Container>();
  auto shape = rectAt(0, 0, 1000, 30, Red);
  shape->form = Shape::Form::RoundedRect;
  shape->cornerRadius = 15;
  bar->addChild(shape);
  bar->x = 100;
  stage->addChild(bar);
  for (int frame = 0; frame <= 300; ++frame) {
    // Falls from 1 at frame 0 to exactly 0 at frame 300, so the last frame draws a bar with no
    // width at all.
    bar->scaleX = 1 - frame / 300.0;
    canvas.draw(*stage);
    EXPECT_LE(canvas.renderer().shapeCacheSize(), 8u);
    EXPECT_LE(canvas.renderer().shapeCacheBytes(), 256u * 1024);
  }
  // The bar comes back from zero width. Row 15 is the middle of its 30 rows, where the rounded
  // ends reach full length, so 1000 * 0.5 = 500 red pixels are expected.
  bar->scaleX = 0.5;
  canvas.draw(*stage);
  EXPECT_NEAR(canvas.count(rgb(Red), 0, 15, 1280, 1, 2), 500, 2);
}

// The scaled ellipse is centred on (640, 360) with a radius of 2000, and the stage's corners are
// about 734 from there. The visible part is therefore solid red, although the full shape covers
// sixteen million pixels.
TEST(Shapes, AHugeEllipseStillDrawsWhole) {
  Canvas canvas;
  auto stage = makeStage();
  auto holder = std::make_shared<Container>();
  holder->scaleX = holder->scaleY = 40;  // 4000 x 4000 pixels
  holder->x = 640 - 2000;
  holder->y = 360 - 2000;
  auto e = rectAt(0, 0, 100, 100, Red);
  e->form = Shape::Form::Ellipse;
  holder->addChild(e);
  stage->addChild(holder);
  canvas.draw(*stage);
  EXPECT_EQ(canvas.count(rgb(Red), 0, 0, 1280, 720, 2), 1280 * 720) << "the stage lies inside the ellipse";
}

// Spoils one property at a time on a rounded shape and on a text, then draws. What the spoiled
// objects look like is left open; the check is that a plain rectangle drawn after them comes out
// complete.
TEST(Renderer, HostileNumbersDrawNothingOfThemAndBreakNothingElse) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Field {
    const char* what;
    // Takes the base type so that one entry serves both objects. Entries about sizes use
    // dynamic_cast to find the fields that a shape or a text has, and skip the rest.
    std::function<void(DisplayObject&)> spoil;
  };
  const Field fields[] = {
      {"x NaN", [&](DisplayObject& o) { o.x = nan; }},
      {"y infinite", [&](DisplayObject& o) { o.y = -inf; }},
      {"scale huge", [](DisplayObject& o) { o.scaleX = o.scaleY = 1e300; }},
      {"scale NaN", [&](DisplayObject& o) { o.scaleY = nan; }},
      {"alpha NaN", [&](DisplayObject& o) { o.alpha = nan; }},
      {"alpha out of range", [](DisplayObject& o) { o.alpha = 40; }},
      {"size NaN", [&](DisplayObject& o) {
         if (auto* sh = dynamic_cast<Shape*>(&o)) sh->width = nan;
         if (auto* t = dynamic_cast<TextField*>(&o)) t->fontSize = nan;
       }},
      {"size huge", [](DisplayObject& o) {
         if (auto* sh = dynamic_cast<Shape*>(&o)) sh->width = sh->height = 1e300;
         if (auto* t = dynamic_cast<TextField*>(&o)) t->fontSize = 1e300;
       }},
      {"corner and stroke NaN", [&](DisplayObject& o) {
         if (auto* sh = dynamic_cast<Shape*>(&o)) sh->cornerRadius = sh->strokeWidth = nan;
       }},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.what);
    Canvas canvas;
    auto stage = makeStage();
    auto rounded = rectAt(10, 10, 100, 100, 0x0000FF);
    rounded->form = Shape::Form::RoundedRect;
    rounded->cornerRadius = 10;
    auto text = makeText("Hello", 300, 60, 30, 0x000000);
    for (DisplayObject* o : std::initializer_list<DisplayObject*>{rounded.get(), text.get()}) f.spoil(*o);
    stage->addChild(rounded);
    stage->addChild(text);
    // Added last, so it lies on top even if a spoiled object covers the whole stage, and it is
    // reached only if drawing gets past them.
    stage->addChild(rectAt(600, 600, 50, 50, Red));
    canvas.draw(*stage);
    EXPECT_EQ(canvas.count(rgb(Red), 600, 600, 50, 50, 2), 2500) << "a sane sibling still draws";
  }
}

TEST(Renderer, AHugePlainRectangleStillCoversTheStage) {
  Canvas canvas;
  auto stage = makeStage();
  // The edges run from -1e12 to 3e12, far beyond the 32-bit integers of an SDL_Rect, so they have
  // to be cut to the output before conversion.
  stage->addChild(rectAt(-1e12, -1e12, 4e12, 4e12, Red));
  canvas.draw(*stage);
  EXPECT_EQ(canvas.count(rgb(Red), 0, 0, 1280, 720, 2), 1280 * 720);
}

// --- letterbox bars

TEST(Renderer, NothingDrawsOnTheLetterboxBars) {
  RenderOptions o;
  o.barColour = 0x000000;
  Canvas canvas(1024, 768, o);  // stage at y 96 to 672
  auto stage = makeStage();
  // Reaches past the stage on all four sides, from -200 to 1800, so red would spill onto the bars
  // if it were not clipped. The stage itself covers 720 * 0.8 = 576 rows, which gives the exact
  // count below.
  stage->addChild(rectAt(-200, -200, 2000, 2000, Red));
  canvas.draw(*stage);
  EXPECT_TRUE(near(canvas.at(500, 50), Pixel{0, 0, 0}));
  EXPECT_TRUE(near(canvas.at(500, 720), Pixel{0, 0, 0}));
  EXPECT_TRUE(near(canvas.at(500, 400), rgb(Red)));
  EXPECT_EQ(canvas.count(rgb(Red), 0, 0, 1024, 768, 2), 1024 * 576);
}

// --- bitmaps

std::shared_ptr<const std::vector<std::uint8_t>> pngOf(int w, int h, Colour colour) {
  ensureSdl();
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  // Splits 0xRRGGBB into channels and sets full alpha, so the picture's colour can be compared
  // exactly once drawn over the stage.
  SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, colour >> 16, colour >> 8 & 0xFF, colour & 0xFF, 255));
  auto bytes = pngBytes(s);
  SDL_FreeSurface(s);
  return bytes;
}

TEST(Bitmaps, DrawScaledToTheirBoxAndDecodeOnce) {
  Canvas canvas;
  auto stage = makeStage();
  auto bmp = std::make_shared<Bitmap>();
  bmp->png = pngOf(4, 4, 0x00FF00);
  bmp->x = 100;
  bmp->y = 100;
  bmp->width = 40;
  bmp->height = 20;
  stage->addChild(bmp);
  canvas.draw(*stage);
  canvas.draw(*stage);
  EXPECT_EQ(canvas.count(Pixel{0, 255, 0}, 100, 100, 40, 20, 2), 800);
  // The same 40 * 20 = 800 over the whole stage shows that no green falls outside the box.
  EXPECT_EQ(canvas.count(Pixel{0, 255, 0}, 0, 0, 1280, 720, 2), 800);
  EXPECT_EQ(canvas.renderer().imageDecodes(), 1);

  // New bytes are new bytes, even when the old buffer's address comes back.
  bmp->png = pngOf(4, 4, 0x0000FF);
  // Position and size are unchanged, so the swap of the bytes alone must trigger both a redraw and
  // one more decode.
  canvas.draw(*stage);
  EXPECT_EQ(canvas.count(Pixel{0, 0, 255}, 100, 100, 40, 20, 2), 800);
  EXPECT_EQ(canvas.renderer().imageDecodes(), 2);
}

TEST(Bitmaps, BadBytesDrawNothingAndAreNotRetried) {
  Canvas canvas;
  auto stage = makeStage();
  // The cut at 40 bytes needs a longer file. A PNG's signature, header and end chunks alone take 8
  // + 25 + 12 = 45, and the first 33 bytes hold the signature and the header, so the cut falls in
  // what follows.
  auto good = pngOf(2, 2, 0x00FF00);
  std::vector<std::vector<std::uint8_t>> bad = {
      {},                                                    // empty
      {1, 2, 3},                                             // not a PNG
      std::vector<std::uint8_t>(good->begin(), good->begin() + 40),  // cut short
  };
  // A header that claims a picture far too large to allocate.
  auto huge = *good;
  // Bytes 16 to 19 of a PNG hold its width, high byte first, so this claims 0x00100000 = 1,048,576
  // pixels.
  huge[16] = 0x00, huge[17] = 0x10, huge[18] = 0, huge[19] = 0;
  bad.push_back(huge);
  for (auto& bytes : bad) {
    auto bmp = std::make_shared<Bitmap>();
    bmp->png = std::make_shared<const std::vector<std::uint8_t>>(bytes);
    bmp->width = 50;
    bmp->height = 50;
    stage->addChild(bmp);
  }
  canvas.draw(*stage);
  // The count is taken from the first draw instead of being fixed, so the test does not prescribe
  // how many of the bad buffers reach the decoder.
  int decodes = canvas.renderer().imageDecodes();
  canvas.draw(*stage);
  EXPECT_EQ(canvas.renderer().imageDecodes(), decodes);
  EXPECT_EQ(canvas.countNot(White, 0, 0, 1280, 720), 0);
  EXPECT_FALSE(canvas.renderer().imageProblem().empty());
}

}  // namespace
}  // namespace lumora::testing

namespace lumora::testing {
namespace {

// --- frames redrawn where the stage changed

// The output rectangles a draw redrew, as their total area in pixels.
long redrawnArea(const std::vector<SDL_Rect>& rects) {
  // Overlapping rectangles count twice. A whole 1280x720 frame gives 921600.
  long a = 0;
  for (const auto& r : rects) a += long(r.w) * r.h;
  return a;
}

// Walks one canvas through a chain of changes, and each step relies on the draw before it having
// used up the earlier change. Dropping a draw in between would merge two changes and make the
// areas below mean something else.
TEST(DamageTrackedDraw, RedrawsOnlyWhatChangedAndNothingWhenNothingDid) {
  Canvas canvas;
  auto stage = makeStage();
  auto box = rectAt(100, 100, 50, 40, Red);
  auto label = makeText("12:00", 200, 40, 24, 0x000000);
  label->x = 600;
  stage->addChild(box);
  stage->addChild(label);
  EXPECT_EQ(redrawnArea(canvas.renderer().draw(*stage)), 1280L * 720) << "the first frame is whole";
  EXPECT_TRUE(canvas.renderer().draw(*stage).empty()) << "nothing changed";
  box->x = 100;  // the same value is no change
  EXPECT_TRUE(canvas.renderer().draw(*stage).empty());

  box->x = 300;
  const auto& moved = canvas.renderer().draw(*stage);
  // The box covers 50 * 40 = 2000 pixels, so its old and new places make 4000. The area must
  // exceed that, which asks for some margin around them, yet stay under 6000, which is 60 * 50 for
  // each place.
  EXPECT_GT(redrawnArea(moved), 2 * 50 * 40);
  EXPECT_LT(redrawnArea(moved), 2 * 60 * 50) << "the old and new places only";
  EXPECT_EQ(canvas.at(120, 120), White) << "the old place is cleared";
  EXPECT_EQ(canvas.at(320, 120), rgb(Red));

  // A hidden object draws nothing, so the place it held has to be redrawn from where it was last
  // shown.
  box->visible = false;
  canvas.renderer().draw(*stage);
  EXPECT_EQ(canvas.at(320, 120), White);
  // Once removed, the label can no longer be found by walking the stage, yet the area it covered
  // must still be cleared.
  stage->removeChild(*label);
  canvas.renderer().draw(*stage);
  EXPECT_EQ(canvas.countNot(White, 600, 0, 200, 40), 0) << "a removed object leaves nothing behind";

  box->visible = true;
  // Brings the box back and uses up that change, so the whole frame that follows comes from
  // invalidate() alone.
  canvas.renderer().draw(*stage);
  canvas.renderer().invalidate();
  EXPECT_EQ(redrawnArea(canvas.renderer().draw(*stage)), 1280L * 720) << "after an expose or a lost target";
  // The new stage is empty, but the surface still shows the old one, so a partial redraw would
  // leave the box standing.
  auto other = makeStage();
  EXPECT_EQ(redrawnArea(canvas.renderer().draw(*other)), 1280L * 720) << "another stage";
}

// A stage's changes serve more than one renderer. FramePair depends on this rule, since it draws
// one stage with a tracked and a full-frame renderer and compares the results.
TEST(DamageTrackedDraw, FullFramesLeaveTheStagesDamageToOthers) {
  Canvas whole, tracked;
  whole.renderer().setFullFrames(true);
  auto stage = makeStage();
  auto box = rectAt(100, 100, 50, 40, Red);
  stage->addChild(box);
  // Gets the tracked renderer's first whole frame out of the way, so that its next redraw can come
  // only from the move.
  tracked.draw(*stage);
  box->x = 300;
  EXPECT_EQ(redrawnArea(whole.renderer().draw(*stage)), 1280L * 720);
  EXPECT_EQ(redrawnArea(whole.renderer().draw(*stage)), 1280L * 720) << "every frame is whole";
  // The full-frame renderer has drawn twice since the box moved. Had it cleared the stage's record
  // of changes, this draw would return nothing and the old place would stay red.
  EXPECT_FALSE(tracked.renderer().draw(*stage).empty()) << "the change is still there for the tracked renderer";
  EXPECT_EQ(tracked.at(120, 120), White);
}

}  // namespace
}  // namespace lumora::testing
