// The look of the exam's four screens: what stands on which frame, and where.
#include "common/theme.h"
#include "download/content_downloader.h"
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

double rowX(int row) { return row <= L::RowsPerColumn ? L::FirstColumnX : L::SecondColumnX; }
double rowY(int row) { return L::RowsY + ((row - 1) % L::RowsPerColumn) * L::RowStep; }

}  // namespace

void ExamTimeline::placeScreens() {
  auto& tl = timeline();
  const SubjectTerm& term = term_;
  const Colour colour = theme::subjectColour(term.termMenuLabel);
  const int pool = term.poolSize;

  tl.place("backdrop", Start, Review, [] { return theme::makeBackdrop(); });

  // Start screen: the term's name above the downloader, which has no instance name here.
  tl.place("startTitle", Start, Start, [&term] { return title(term.title); });
  tl.place("", Start, Start, [&term] { return std::make_shared<ContentDownloader>(term); });

  // Answer screen.
  tl.place("pagePanel", Answer, Answer, [] { return pagePanel(); });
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
  tl.place("resultClip", Results, Results, [pool] { return at(std::make_shared<ResultClip>(pool), 320, L::ScoreY - 2); });
  tl.place("scoreLabel", Results, Results, [] {
    return label("Score:", 390, L::ScoreY, 175, L::ScoreH, theme::BodySize + 6, TextField::Align::Right, true);
  });
  tl.place("total_ex", Results, Results, [] {
    return label("0", 570, L::ScoreY, 70, L::ScoreH, theme::BodySize + 6, TextField::Align::Centre, true);
  });
  tl.place("scoreOutOf", Results, Results, [] {
    return label("/ " + std::to_string(DrawSize), 645, L::ScoreY, 120, L::ScoreH, theme::BodySize + 6,
                 TextField::Align::Left, true);
  });
  tl.place("deg", Results, Results, [] { return at(std::make_shared<GradeMark>(), 800, L::ScoreY); });
  for (int k = 1; k <= DrawSize; ++k) {
    const double x0 = rowX(k), y0 = rowY(k);
    tl.place("go" + std::to_string(k), Results, Results, [k, x0, y0] { return at(makeRowButton(k), x0, y0); });
    tl.place("t" + std::to_string(k - 1), Results, Results,
             [x0, y0] { return label("", x0 + 70, y0, 300, L::RowH, theme::BodySize - 4, TextField::Align::Left, true); });
    tl.place("Q_" + std::to_string(k), Results, Results, [x0, y0] {
      auto mark = at(std::make_shared<RowMark>(), x0 + L::RowW - 128, y0 + 3);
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
    return at(theme::makeButton("\u2039 Back", L::CornerButtonW, L::CornerButtonH, theme::Neutral), L::BackX, L::CornerButtonY);
  });
  tl.place("ExitBtn", Start, Review, [] {
    return at(theme::makeButton("Exit", L::CornerButtonW, L::CornerButtonH, theme::Wrong), L::ExitX, L::CornerButtonY);
  });
}

}  // namespace lumora
