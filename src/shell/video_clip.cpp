/*
 * Builds the clip panel's timeline: the opening, the first-term-menu clip, then one labelled frame
 * for each subject and term, filled from the shell's tables. Every frame runs the same script, so
 * a move to another frame also silences what the last one was playing. Content that depends on the
 * screen is settled when a clip is made, by asking the parent for its current label.
 */
#include "shell/video_clip.h"

#include "common/theme.h"
#include "platform/runtime.h"
#include "shell/one_shot_clip.h"
#include "shell/opening_clip.h"
#include "shell/shell_subjects.h"

namespace lumora {

namespace {
constexpr int FirstTermMenuFrames = 225;
// The sign clips' lengths, in the order of their frames 4 to 8; both term
// clips are the 115-frame clip, each with its own term's name.
constexpr int SubjectSignFrames[3] = {125, 90, 108};
constexpr int TermSignFrames = 115;
constexpr int FirstSignFrame = 4;
}  // namespace

VideoClip::VideoClip() : Clip(8) {
  for (int f = 1; f <= totalFrames(); ++f)
    timeline().script(f, [this] {
      stop();
      Runtime::current().sound().stopAll();
    });

  timeline().place("opening", OpeningFrame, OpeningFrame, [] { return std::make_shared<OpeningClip>(); });
  timeline().place("firstTermMenuClip", FirstTermMenuFrame, FirstTermMenuFrame, [this] {
    // Asked for in the factory because vv has no parent yet in its constructor. Outside a term
    // menu there is no subject, and the general heading is used.
    const auto* subject = shell::subjectOfMenu(shellLabel());
    std::string heading = subject ? subject->displayName : "Lumora";
    return std::make_shared<OneShotClip>(OneShotContent{
        FirstTermMenuFrames, heading, "Each term has an exam of 20 questions. Pick Term 1 or Term 2 to start!",
        theme::subjectColour(shellLabel())});
  });

  int frame = FirstSignFrame;
  // SubjectSignFrames runs parallel to the table: i = 1 is "SC", on frame 5 with a length of 90. A
  // further subject needs a further length, and it moves the term clips that follow from frame 7.
  for (std::size_t i = 0; i < shell::shellSubjects().size(); ++i, ++frame) {
    const auto& s = shell::shellSubjects()[i];
    timeline().label(frame, s.signLabel);
    OneShotContent content{SubjectSignFrames[i], s.displayName, s.signCaption, theme::subjectColour(s.termMenuLabel)};
    timeline().place(std::string(s.signLabel) + "Clip", frame, frame,
                     [content] { return std::make_shared<OneShotClip>(content); });
  }
  for (const auto& t : shell::termSigns()) {
    timeline().label(frame, t.signLabel);
    // Capturing t by reference works because it names an element of a static table, not a
    // loop-local copy.
    timeline().place(std::string(t.signLabel) + "Clip", frame, frame, [this, &t] {
      return std::make_shared<OneShotClip>(
          OneShotContent{TermSignFrames, t.displayName, t.signCaption, theme::subjectColour(shellLabel())});
    });
    ++frame;
  }
}

void VideoClip::showClip(const std::string& label) {
  int target = timeline().frameOfLabel(label);
  if (target != 0 && target == currentFrame()) gotoAndStop(Idle);  // leave and re-enter: the clip starts anew
  gotoAndStop(label);
}

// Empty when there is no parent or the parent is not a Clip.
std::string VideoClip::shellLabel() const {
  auto* shell = dynamic_cast<const Clip*>(parent());
  return shell ? shell->currentLabel() : std::string();
}

}  // namespace lumora
