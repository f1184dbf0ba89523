/*
 * Builds a one-frame clip of track, bar and text, and drives it by two independent clocks: an
 * interval that rewrites the text and a frame listener that shortens the bar. Each tick reads the
 * minutes and seconds from the exam timeline above and writes them back, so without one the text
 * stands still. The tick that reaches 0:01 finishes the exam and takes the frame listener off.
 */
#include "exam/exam_timer.h"

#include "common/theme.h"
#include "exam/exam_timeline.h"
#include "platform/runtime.h"

namespace lumora {

ExamTimer::ExamTimer(Colour barColour) : Clip(1) {
  auto& tl = timeline();
  // The track stays whole behind the bar so that the share left can be read off.
  tl.place("track", 1, 1, [] {
    auto track = makeRect(BarWidth, 20, 0xD9D4C7, 10);
    track->x = 130;
    track->y = 22;
    return track;
  });
  tl.place("timerDisplay", 1, 1, [] {
    auto t = makeText("", 120, 64, theme::BodySize + 4, theme::Ink, TextField::Align::Centre);
    t->bold = true;
    t->middle = true;
    return t;
  });
  // bar_mc() looks for a Clip, so the rectangle is wrapped in one; scaling that clip leaves the
  // track at full width.
  tl.place("bar_mc", 1, 1, [barColour] {
    auto bar = std::make_shared<Clip>();
    bar->addChild(makeRect(BarWidth, 20, barColour, 10));
    bar->x = 130;
    bar->y = 22;
    return bar;
  });
  // Clip::enter runs this after placing the three children, so startTimer finds its text field.
  tl.script(1, [this] { startTimer(); });
}

// An interval that outlived its exam would call into a timer that is gone.
ExamTimer::~ExamTimer() {
  if (timerInterval != 0 && Runtime::exists()) Runtime::current().clearInterval(timerInterval);
}

ExamTimeline* ExamTimer::exam() const {
  for (Container* p = parent(); p; p = p->parent())
    if (auto* e = dynamic_cast<ExamTimeline*>(p)) return e;
  return nullptr;
}

void ExamTimer::show(const std::string& text) {
  if (auto d = timerDisplay()) d->text = text;
}

std::string ExamTimer::prependZero(int n) { return n < 10 ? "0" + std::to_string(n) : std::to_string(n); }

void ExamTimer::startTimer() {
  show("30:00");
  // The seconds start at 60 so that the first tick gives 29:59.
  if (auto* e = exam()) e->setCountdown(30, 60);
  timerInterval = scope().setInterval(1000, [this] { countDown(); });
  maxHP = FullBar;
  currentHP = maxHP;
  percentHP = static_cast<double>(currentHP) / maxHP;
  addEventListener(events::EnterFrame, ListenerKey{this, "onEnterFrame"}, [this](Event&) { onEnterFrame(); });
}

void ExamTimer::countDown() {
  auto keepAlive = shared_from_this();  // the time-out's move to the results takes this timer away
  ExamTimeline* e = exam();
  if (!e) return;
  int mins = e->countdownMinutes();
  int secs = e->countdownSeconds();
  secs -= 1;
  if (secs == 59) mins -= 1;  // only the first tick, from 60 to 59
  if (secs == 0) {
    secs = 59;
    mins -= 1;
  }
  e->setCountdown(mins, secs);
  if (mins == 3 && secs == 1) {
    if (auto warning = e->control<Clip>("SoundWrong")) warning->gotoAndPlay(2);
  }
  show(prependZero(mins) + ":" + prependZero(secs));
  // Zero seconds was turned into 59 above, so the count passes from 1:01 to 0:59 and its last
  // value is 0:01, not 0:00.
  if (mins == 0 && secs == 1) {
    show("00:00");
    e->finishExam();  // stops this count as well
    currentHP = 0;
    removeEventListener(events::EnterFrame, ListenerKey{this, "onEnterFrame"});
  }
}

void ExamTimer::stopCount() {
  if (timerInterval == 0) return;
  scope().clearInterval(timerInterval);
  timerInterval = 0;
}

void ExamTimer::onEnterFrame() {
  // After 43902 frames 18 is left and the next loss gives -23; raised to 0 here, it draws an empty
  // bar instead of a negative scale.
  if (currentHP <= 0) currentHP = 0;
  updateHealthBar();
  currentHP -= LossPerFrame;
}

void ExamTimer::updateHealthBar() {
  percentHP = maxHP != 0 ? static_cast<double>(currentHP) / static_cast<double>(maxHP) : 0.0;
  if (auto bar = bar_mc()) bar->scaleX = percentHP;
}

void ExamTimer::Finshed(Event&) { removeEventListener(events::EnterFrame, ListenerKey{this, "onEnterFrame"}); }

}  // namespace lumora
