#pragma once
// Drives the whole app in-process on the virtual clock, as a student would:
// the sample pack's content on the simulated device, the shell started and
// run to "Main", exams opened from the menus and left by their back buttons.
// Shared by the soak test and the benchmarks.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "common/subject_term.h"
#include "exam/exam_timeline.h"
#include "platform/runtime.h"
#include "question/question_page.h"

namespace lumora::drive {

// The build's sample pack: server/ (the served tree) and digests.json.
std::filesystem::path sampleShareDir();

// A loopback address that refuses every connection at once: a port bound and
// never listened on, kept for the object's life. The app's reachability probes
// get their answer ("unreachable") without waiting on any timeout.
class RefusingPort {
 public:
  RefusingPort();
  ~RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  std::string url() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// The settings the app needs on top of a plain configuration: the build's
// digest manifest and a probe address.
void applyAppSettings(RuntimeConfig& config, const std::string& probeUrl);

// Copies the pool's files from the sample pack's server tree to their content
// paths under the first storage root; returns the host paths, in list order.
std::vector<std::filesystem::path> installContent(const std::filesystem::path& dataDir, const SubjectTerm& term);
void installAllContent(const std::filesystem::path& dataDir);

class AppDriver {
 public:
  enum Screen { None = 0, Start = 1, Answer = 2, Results = 3, Review = 4 };

  // Registers the app's modules, starts the shell and runs its opening to "Main".
  explicit AppDriver(Runtime& rt);

  Runtime& rt() { return rt_; }
  // The shell's main clip and the label of the frame it shows.
  std::shared_ptr<Clip> shell() const;
  std::string shellLabel() const;
  // The exam module shown, or null.
  std::shared_ptr<ExamTimeline> exam() const;
  Screen screen() const;
  // The question page shown on the answer or review screen, or null.
  std::shared_ptr<QuestionPage> page() const;
  // True when the page shown has its question content on screen.
  bool pageContentShown() const;

  // From "Main" through the subject's term menu to the exam's answer screen
  // with its first page shown; false when it does not get there.
  bool openExam(const SubjectTerm& term);
  // The same road to an exam whose content is not on the device: its start
  // screen, resting with the start button armed.
  bool openStartScreen(const SubjectTerm& term);
  // The exam's back button, then the term menu's back button, to "Main".
  bool leaveExam();

  // Touches the centre of a visible object; returns what took the touch.
  DisplayObject* touch(const DisplayObject& obj);
  // Touches the visible control of that name inside the exam; null when there is none.
  DisplayObject* touchExamControl(const std::string& name);
  // Next and previous on the answer screen; false when the button is not shown.
  bool next();
  bool previous();
  // Finish on the answer screen, a result row (1 to 20) on the results screen,
  // back to the results from a review; false when the control is not shown.
  bool finish();
  bool review(int row);
  bool backToResults();
  // Lets the app run: `frames` ticks, then the loop's I/O and posted work
  // settle, then one more tick so completed loads show.
  void pause(int frames = 2);

  // Every object on the stage.
  std::size_t objectCount() const;

 private:
  bool touchTermButton(const SubjectTerm& term);
  bool waitFor(const std::function<bool()>& done, int maxFrames);

  Runtime& rt_;
};

}  // namespace lumora::drive
