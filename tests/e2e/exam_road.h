#pragma once
// The steps of the road from start-up to review, as script lines: each step
// touches what a student would touch and runs the frames the app needs to
// show the result. Scenarios are built from these, never from long scripts.
#include <string>

#include "app_script.h"
#include "e2e_fixture.h"

namespace lumora::e2e {

// The opening's frame that moves the shell to "Main". The opening stands on
// its frame 1 from start-up, so "Main" shows after 194 ticks; the road lets
// 195 pass.
inline constexpr int OpeningFrames = 195;
// From the touch on a term button: the exam module's load completes and its
// start screen shows (1); the start-up check passes and the answer screen
// starts, with its countdown (2).
inline constexpr int FramesToAnswerScreen = 2;
inline constexpr int FramesPerSecond = 24;
inline constexpr int Slots = 20;

// Paths the script finds the controls by.
std::string examPath(const std::string& name);                // "examHost/btn_ex"
std::string optionPath(const std::string& area, int option);  // "examHost/mc/r_2"

class ExamRoad {
 public:
  explicit ExamRoad(AppScript& s) : s_(s) {}
  AppScript& script() { return s_; }

  // ---- the shell
  void throughOpening();
  void chooseMathematics();
  // The term button, then the frames that take an exam with its content on
  // the device to the answer screen.
  void openTerm(const MathTerm& term);
  // Opening, Mathematics, the term, and slot 1's page shown with its content.
  void toAnswerScreen(const MathTerm& term);
  void shellBack();
  void shellExit();

  // ---- the answer screen; the road keeps the slot shown (1 to 20)
  // A page just asked for: its load completes, its content loader's probe
  // reports and the content module's load completes.
  void waitForPage();
  // A page in review: its feedback part plays to where the feedback-content
  // loader stands, which then shows its content.
  void waitForFeedback();
  void next();
  void previous();
  void toSlot(int slot);
  int slot() const { return slot_; }
  void answer(int option);
  void finish();

  // ---- results and review
  void openRow(int row);
  void answerInReview(int option);
  void backToResults();
  void repeat();
  void examBack();
  void examExit();

 private:
  AppScript& s_;
  int slot_ = 1;
};

}  // namespace lumora::e2e
