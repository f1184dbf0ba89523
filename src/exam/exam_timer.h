#pragma once
// ExamTimer (TimeExam): the exam's countdown. Its display starts at "30:00"
// and steps once a second; its bar shrinks once a frame. The minutes and
// seconds live in the exam timeline, found above the timer; at the time-out
// the timer finishes the exam the one way the finish button does too.
#include <cstdint>
#include <string>

#include "platform/clip.h"
#include "platform/display_nodes.h"

namespace lumora {

class ExamTimeline;

class ExamTimer : public Clip {
 public:
  static constexpr std::int32_t FullBar = 1800000;
  static constexpr std::int32_t LossPerFrame = 41;
  static constexpr double BarWidth = 200;

  explicit ExamTimer(Colour barColour = 0x1F5FBF);
  ~ExamTimer() override;

  std::int32_t maxHP = 0;          // a full bar
  std::int32_t currentHP = 0;      // the bar's value; loses 41 each frame
  double percentHP = 0;            // the share last drawn

  void startTimer();               // frame 1
  void countDown();                // one tick, every 1000 ms
  void onEnterFrame();             // draws the bar, then lowers it
  void updateHealthBar();
  void Finshed(Event& touch);      // the bar stops: onEnterFrame is removed
  void stopCount();                // no further tick comes; the display keeps its text

  // "0" before a number below 10, so that both halves show two digits.
  static std::string prependZero(int n);

  std::shared_ptr<TextField> timerDisplay() const { return std::dynamic_pointer_cast<TextField>(childByName("timerDisplay")); }
  std::shared_ptr<Clip> bar_mc() const { return std::dynamic_pointer_cast<Clip>(childByName("bar_mc")); }

 private:
  ExamTimeline* exam() const;
  int timerInterval = 0;           // the running 1000 ms interval, 0 when none runs
  void show(const std::string& text);
};

}  // namespace lumora
