/*
 * Builds the shell's timeline and runs its screens. The constructor labels the frames, gives each
 * a script and places the controls by frame range; the scripts then stop the playhead and, on the
 * menus, wire the touches. A touch moves on by going to a label, which enters that frame and runs
 * its script. Frame numbers and button rows follow the order of shellSubjects() and
 * allSubjectTerms(), so the tables and the frame constants have to change together. playVideo
 * carries over from screen to screen and decides what a term menu opens with.
 */
#include "shell/subject_menu.h"

#include "common/subject_term.h"
#include "common/theme.h"
#include "platform/runtime.h"
#include "shell/exam_host.h"
#include "shell/shell_back_clip.h"
#include "shell/shell_exit_clip.h"
#include "shell/shell_layout.h"
#include "shell/shell_subjects.h"
#include "shell/video_clip.h"

namespace lumora {

using namespace shell;

namespace {
constexpr int MainFrame = 2;
constexpr int FirstTermMenuFrame = 3;
constexpr int LastTermMenuFrame = 5;
constexpr int FirstTermFrame = 6;

// Counts along the subject table: "Mathematics" gives 3, "Scienc" 4 and "SocialStudies" 5. An
// unknown label gives 0, which is not a frame, as frames count from 1.
int termMenuFrame(const std::string& termMenuLabel) {
  int frame = FirstTermMenuFrame;
  for (const auto& s : shellSubjects()) {
    if (termMenuLabel == s.termMenuLabel) return frame;
    ++frame;
  }
  return 0;
}
}  // namespace

SubjectMenu::SubjectMenu() : Clip(Frames) {
  timeline().label(MainFrame, "Main");
  int frame = FirstTermMenuFrame;
  for (const auto& s : shellSubjects()) timeline().label(frame++, s.termMenuLabel);
  frame = FirstTermFrame;
  // The terms have to fill the timeline exactly: six of them starting at frame 6 end at 11, which
  // is Frames.
  for (const auto& t : allSubjectTerms()) timeline().label(frame++, t.termFrameLabel);

  timeline().script(1, [this] { startApp(); });
  timeline().script(MainFrame, [this] { showSubjectMenu(); });
  for (int f = FirstTermMenuFrame; f <= LastTermMenuFrame; ++f) timeline().script(f, [this] { showTermMenu(); });
  for (int f = FirstTermFrame; f <= Frames; ++f) timeline().script(f, [this] { openTerm(); });

  placeScreens();
}

// Placement order is drawing order: backdrop and decoration, then the
// controls, then vv, the shell's back and exit, and the exam hosts on top.
void SubjectMenu::placeScreens() {
  auto& tl = timeline();
  tl.place("backdrop", 1, Frames, [] {
    auto b = theme::makeBackdrop();
    b->touchEnabled = false;
    return b;
  });
  tl.place("mainDecor", MainFrame, MainFrame, [] { return makeMainDecor(); });
  for (const auto& s : shellSubjects()) {
    int f = termMenuFrame(s.termMenuLabel);
    std::string label = s.termMenuLabel;
    tl.place("termMenuDecor", f, f, [label] { return makeTermMenuDecor(label); });
  }

  int row = 0;
  for (const auto& s : shellSubjects()) {
    Colour c = theme::subjectColour(s.termMenuLabel);
    std::string text = s.displayName;
    tl.place(s.termMenuLabel, MainFrame, MainFrame,
             [text, c, row] { return makeMenuButton(text, subjectButtonBox(row), c); });
    tl.place(s.signButton, MainFrame, MainFrame, [c, row] { return makeSignButton(PlayGlyph, subjectSignBox(row), c); });
    ++row;
  }
  for (const auto& t : allSubjectTerms()) {
    int f = termMenuFrame(t.termMenuLabel);
    Colour c = theme::subjectColour(t.termMenuLabel);
    // Term 1 takes row 0 and term 2 row 1, the same rows that the loop over termSigns() gives
    // their sign buttons.
    int termRow = termNumber(t) - 1;
    std::string text = termButtonText(t);
    tl.place(t.termFrameLabel, f, f, [text, c, termRow] { return makeMenuButton(text, termButtonBox(termRow), c); });
  }
  row = 0;
  // currentLabel() is read inside the factory, since no term menu is showing yet while the
  // constructor runs.
  for (const auto& sign : termSigns()) {
    // The term signs stand on all three term menus, in the colour of the one shown.
    tl.place(sign.signButton, FirstTermMenuFrame, LastTermMenuFrame, [this, row] {
      return makeSignButton(AskGlyph, termSignBox(row), theme::subjectColour(currentLabel()));
    });
    ++row;
  }

  tl.place("vv", 1, LastTermMenuFrame, [] { return std::make_shared<VideoClip>(); });
  tl.place("shellBack", FirstTermMenuFrame, LastTermMenuFrame, [] { return std::make_shared<ShellBackClip>(); });
  tl.place("shellExit", MainFrame, LastTermMenuFrame, [] { return std::make_shared<ShellExitClip>(); });
  int f = FirstTermFrame;
  for (const auto& t : allSubjectTerms()) {
    // The factory keeps this pointer for later, so the table behind allSubjectTerms() has to
    // outlive the timeline.
    const SubjectTerm* term = &t;
    tl.place("examHost", f, f, [term] { return std::make_shared<ExamHost>(*term); });
    ++f;
  }
}

// Looked up by name at each call, because vv is placed on frames 1 to 5 only. Callers check for
// null.
std::shared_ptr<VideoClip> SubjectMenu::vv() const {
  return std::dynamic_pointer_cast<VideoClip>(childByName("vv"));
}

// A control that is not on the current frame is skipped silently. The key made of this shell and
// the handler name identifies the listener, which keeps repeated visits to a frame from stacking
// handlers.
void SubjectMenu::wire(const std::string& control, const std::string& handler, std::function<void()> action) {
  auto c = childByName(control);
  if (!c) return;
  c->addEventListener(events::Touch, {this, handler}, [action = std::move(action)](Event&) { action(); });
}

void SubjectMenu::startApp() {
  stop();
  // Zero here lets the first term menu opened after start-up play its clip.
  playVideo = 0;
  if (auto v = vv()) v->gotoAndStop(VideoClip::OpeningFrame);
  auto& stage = *Runtime::current().stage();
  scope().listen(stage, events::Activate, {this, "handleActivate"}, weakly(&SubjectMenu::handleActivate));
  scope().listen(stage, events::Deactivate, {this, "handleDeactivate"}, weakly(&SubjectMenu::handleDeactivate));
  scope().listen(stage, events::KeyDown, {this, "handleKeys"}, weakly(&SubjectMenu::handleKeys));
}

void SubjectMenu::showSubjectMenu() {
  stop();
  Runtime::current().sound().stopAll();
  if (auto v = vv()) v->gotoAndStop(VideoClip::Idle);
  // Only prepares the request: it sets up the file handle and the stage's touch listener, and the
  // asking itself happens at a later touch.
  Permissions();
  for (const auto& s : shellSubjects()) {
    std::string menu = s.termMenuLabel;
    wire(s.termMenuLabel, handlerName(s.termMenuLabel), [this, menu] {
      gotoAndStop(menu);  // the term menu's script runs here, before the count goes up
      // On the first subject button showTermMenu still sees 0 and picks the first-term-menu clip;
      // the count then becomes 1, and later term menus leave vv idle. Raised before the move, the
      // count would never be 0 there and the clip would not play.
      ++playVideo;
    });
    std::string sign = s.signLabel;
    wire(s.signButton, handlerName(s.signButton), [this, sign] {
      if (auto v = vv()) v->showClip(sign);
    });
  }
}

void SubjectMenu::showTermMenu() {
  stop();
  Runtime::current().sound().stopAll();
  if (auto v = vv()) v->gotoAndStop(playVideo == 0 ? VideoClip::FirstTermMenuFrame : VideoClip::Idle);
  // One script serves all three term menus, so the label of the current frame selects which terms
  // have buttons to wire.
  const std::string menu = currentLabel();
  for (const auto& t : allSubjectTerms()) {
    if (menu != t.termMenuLabel) continue;
    std::string frame = t.termFrameLabel;
    wire(t.termFrameLabel, handlerName(t.termFrameLabel), [this, frame] { gotoAndStop(frame); });
  }
  for (const auto& sign : termSigns()) {
    std::string label = sign.signLabel;
    wire(sign.signButton, handlerName(sign.signButton), [this, label] {
      if (auto v = vv()) v->showClip(label);
    });
  }
}

// Wires nothing, as the frame's ExamHost is placed by the timeline. Without stop() the playhead
// would run on into the next term's frame.
void SubjectMenu::openTerm() {
  stop();
  Runtime::current().sound().stopAll();
}

}  // namespace lumora
