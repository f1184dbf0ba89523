/*
 * Turns the steps of a student's way through the app into script lines. Nothing runs here: each
 * call appends touches and frames to the AppScript it was given, so the calls must come in the
 * order a student could make them. The road tracks the slot by its own count, not by asking the
 * app.
 */
#include "exam_road.h"

namespace lumora::e2e {

std::string examPath(const std::string& name) { return "examHost/" + name; }

std::string optionPath(const std::string& area, int option) {
  return examPath(area + "/r_" + std::to_string(option));
}

void ExamRoad::throughOpening() { s_.frames(OpeningFrames); }

void ExamRoad::chooseMathematics() { s_.touch("Mathematics"); }

void ExamRoad::openTerm(const MathTerm& term) {
  s_.touch(term.termButton).frames(FramesToAnswerScreen);
  // A newly opened exam starts on slot 1, whatever slot an earlier one was left on.
  slot_ = 1;
}

void ExamRoad::toAnswerScreen(const MathTerm& term) {
  throughOpening();
  chooseMathematics();
  openTerm(term);
  waitForPage();
}

void ExamRoad::shellBack() { s_.touch("shellBack/backk"); }

void ExamRoad::shellExit() { s_.touch("shellExit/ExitBtn"); }

// The frames around settle let the asked-for load begin and its result reach the display.
void ExamRoad::waitForPage() { s_.frames(1).settle().frames(1); }

// The feedback-content loader enters a few frames after the label "feedback".
void ExamRoad::waitForFeedback() { s_.frames(6).settle().frames(1); }

void ExamRoad::next() {
  s_.touch(examPath("nextq_btn"));
  // The touch is written even on slot 20, but the count stays there; previous() does the same at
  // slot 1.
  if (slot_ < Slots) ++slot_;
  waitForPage();
}

void ExamRoad::previous() {
  s_.touch(examPath("prevq_btn"));
  if (slot_ > 1) --slot_;
  waitForPage();
}

// From slot 3 to 6 this makes three next() steps, each waiting for its page. The slot must lie
// within 1 to 20: the count stops at those ends, so a target beyond them would never be reached.
void ExamRoad::toSlot(int slot) {
  while (slot_ < slot) next();
  while (slot_ > slot) previous();
}

void ExamRoad::answer(int option) { s_.touch(optionPath("mc", option)); }

void ExamRoad::finish() { s_.touch(examPath("btn_ex")); }

// Opening a row leaves slot_ as it was, since the row is shown on the review screen.
void ExamRoad::openRow(int row) {
  s_.touch(examPath("go" + std::to_string(row)));
  waitForPage();
}

void ExamRoad::answerInReview(int option) { s_.touch(optionPath("mc1", option)); }

void ExamRoad::backToResults() { s_.touch(examPath("backQ")); }

void ExamRoad::repeat() {
  s_.touch(examPath("rep"));
  // Repeating starts again from slot 1, so the count must follow or toSlot() would step from the
  // wrong place.
  slot_ = 1;
}

void ExamRoad::examBack() { s_.touch(examPath("backk")); }

void ExamRoad::examExit() { s_.touch(examPath("ExitBtn")); }

}  // namespace lumora::e2e
