// The look of the exam's four screens: what stands on which frame, and where.
#include "common/theme.h"
#include "download/start_screen_component.h"
#include "exam/exam_controls.h"
#include "exam/exam_layout.h"
#include "exam/exam_timeline.h"
#include "exam/exam_timer.h"
#include "exam/result_clip.h"

namespace lumora {
namespace {

namespace L = exam_layout;

enum Frame { Start = 1, Answer = 2, Results = 3, Review = 4 };

template <class T>
std::shared_ptr<T> at(std::shared_ptr<T> o, double px, double py) {
  o->x = px;
  o->y = py;
  return o;
}

// Texts that only label things take no touches, so a touch falls through to
// the control beneath.
std::shared_ptr<TextField> label(const std::string& text, double px, double py, double w, double h, double size,
                                 TextField::Align align = TextField::Align::Left, bool bold = false) {
  auto t = at(makeText(text, w, h, size, theme::Ink, align), px, py);
  t->middle = true;
  t->bold = bold;
  t->touchEnabled = false;
  return t;
}

std::shared_ptr<TextField> title(const std::string& text) {
  auto t = theme::makeTitle(text);
  t->touchEnabled = false;
  return t;
}

std::shared_ptr<Clip> areaAtPage() { return at(std::make_shared<Clip>(), L::AreaX, L::AreaY); }

std::shared_ptr<Shape> pagePanel() {
  auto p = at(makeRect(page::Width, page::Height, theme::Panel, 18), L::AreaX, L::AreaY);
  p->stroke = 0xD9D4C7;
  p->strokeWidth = 2;
  return p;
}

// Rows go down the columns: 1 to 5 in the first, 6 to 10 in the second, and so on.
double rowX(int row) {
  const int column = (row - 1) / L::RowsPerColumn;
  return L::FirstColumnX + column * L::ColumnStep;
}
double rowY(int row) { return L::RowsY + ((row - 1) % L::RowsPerColumn) * L::RowStep; }

}  // namespace

void ExamTimeline::placeScreens() {
  auto& tl = timeline();
  const SubjectTerm& term = term_;
  const Colour colour = theme::subjectColour(term.termMenuLabel);
  const int pool = term.poolSize;

  tl.place("backdrop", Start, Review, [] { return theme::makeBackdrop(); });
  // A strip of the subject's colour along the top of every screen of the exam.
  tl.place("subjectStrip", Start, Review, [colour] {
    auto strip = makeRect(1280, L::StripH, colour);
    strip->touchEnabled = false;
    return strip;
  });

  // Start screen: the term's name above the downloader, which has no instance name here.
  tl.place("startTitle", Start, Start, [&term, colour] {
    auto t = title(term.title);
    t->colour = colour;
    return t;
  });
  tl.place("startHint", Start, Start, [] {
    return label("Touch Start to download the questions of this exam.", 0, L::StartHintY, 1280, L::StartHintH,
                 theme::SmallSize, TextField::Align::Centre);
  });
  tl.place("", Start, Start, [&term] { return makeContentDownloader(term); });

  // Answer screen.
  tl.place("pagePanel", Answer, Answer, [] { return pagePanel(); });
  tl.place("examName", Answer, Answer, [&term, colour] {
    auto t = label(term.title, L::ExamNameX, L::CornerButtonY, L::ExamNameW, L::CornerButtonH, theme::SmallSize,
                   TextField::Align::Centre, true);
    t->colour = colour;
    t->wrap = true;
    return t;
  });
  tl.place("mc", Answer, Answer, [] { return areaAtPage(); });
  tl.place("ss", Answer, Answer, [colour] { return at(std::make_shared<StepFlash>(colour), L::AreaX, L::FlashY); });
  tl.place("NP", Answer, Answer, [] { return at(std::make_shared<PositionClip>(DrawSize), L::PositionX, L::PositionY); });
  tl.place("TimeExam", Answer, Answer, [colour] { return at(std::make_shared<ExamTimer>(colour), L::TimerX, L::TimerY); });
  tl.place("prevq_btn", Answer, Answer, [colour] {
    return at(theme::makeButton("\u2039 Previous", L::BottomButtonW, L::BottomButtonH, colour), L::PreviousX, L::BottomY);
  });
  tl.place("btn_ex", Answer, Answer, [] {
    return at(theme::makeButton("Finish", L::BottomButtonW, L::BottomButtonH, theme::Ink), L::FinishX, L::BottomY);
  });
  tl.place("nextq_btn", Answer, Answer, [colour] {
    return at(theme::makeButton("Next \u203A", L::BottomButtonW, L::BottomButtonH, colour), L::NextX, L::BottomY);
  });

  // Results screen: "Score: 14 / 20", the grade mark, 20 rows, repeat.
  tl.place("resultsTitle", Results, Results, [] { return title("Results"); });
  tl.place("resultClip", Results, Results,
           [pool] { return at(std::make_shared<ResultClip>(pool), L::ResultClipX, L::ScoreY - 2); });
  tl.place("scoreLabel", Results, Results, [] {
    return label("Score:", L::ScoreLabelX, L::ScoreY, L::ScoreLabelW, L::ScoreH, theme::BodySize + 6,
                 TextField::Align::Right, true);
  });
  // The number stands in a box of its own, so one digit or two sit the same.
  tl.place("scoreBox", Results, Results, [colour] {
    auto box = at(makeRect(L::ScoreBoxW, L::ScoreH, theme::Panel, 14), L::ScoreBoxX, L::ScoreY);
    box->stroke = colour;
    box->strokeWidth = 4;
    box->touchEnabled = false;
    return box;
  });
  tl.place("total_ex", Results, Results, [] {
    return label("0", L::ScoreBoxX, L::ScoreY, L::ScoreBoxW, L::ScoreH, theme::BodySize + 6, TextField::Align::Centre,
                 true);
  });
  tl.place("scoreOutOf", Results, Results, [] {
    return label("/ " + std::to_string(DrawSize), L::ScoreOutOfX, L::ScoreY, L::ScoreOutOfW, L::ScoreH,
                 theme::BodySize + 6, TextField::Align::Left, true);
  });
  tl.place("deg", Results, Results, [] { return at(std::make_shared<GradeMark>(), L::GradeX, L::ScoreY); });
  for (int k = 1; k <= DrawSize; ++k) {
    const double x0 = rowX(k), y0 = rowY(k);
    tl.place("go" + std::to_string(k), Results, Results, [k, x0, y0] { return at(makeRowButton(k), x0, y0); });
    tl.place("t" + std::to_string(k - 1), Results, Results,
             [x0, y0] { return label("", x0 + L::RowTextX, y0, L::RowTextW, L::RowH, theme::BodySize - 4,
                                    TextField::Align::Left, true); });
    tl.place("Q_" + std::to_string(k), Results, Results, [x0, y0] {
      auto mark = at(std::make_shared<RowMark>(), x0 + L::RowW - L::RowMarkW - L::RowMarkInset,
                     y0 + (L::RowH - L::RowMarkH) / 2);
      mark->touchEnabled = false;
      return mark;
    });
  }
  tl.place("rep", Results, Results, [colour] {
    return at(theme::makeButton("\u21BB Try again", L::RepeatW, L::RepeatH, colour), (1280 - L::RepeatW) / 2, L::RepeatY);
  });

  // Review screen: the page again, and the way back to the results.
  tl.place("reviewTitle", Review, Review, [] { return title("Review"); });
  tl.place("reviewPanel", Review, Review, [] { return pagePanel(); });
  tl.place("mc1", Review, Review, [] { return areaAtPage(); });
  tl.place("backQ", Review, Review, [colour] {
    return at(theme::makeButton("\u2039 Back to results", 320, L::BottomButtonH, colour), (1280 - 320) / 2.0, L::BottomY);
  });

  // The same back and exit buttons on every screen, above everything else, so
  // that the exam host's handler, attached once, serves all four.
  tl.place("backk", Start, Review, [] {
    return at(theme::makeBackButton(L::CornerButtonW, L::CornerButtonH), L::BackX, L::CornerButtonY);
  });
  tl.place("ExitBtn", Start, Review, [] {
    return at(theme::makeExitButton(L::CornerButtonW, L::CornerButtonH), L::ExitX, L::CornerButtonY);
  });
}

}  // namespace lumora
