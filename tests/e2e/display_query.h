#pragma once
// Reading a `dump` of the display tree: finding objects the way the script
// runner finds them, and views of the shell, the exam and a question page.
// A lookup that finds nothing gives a value no screen shows (-1, "<none>"),
// so that an expectation on it fails with a readable message.
#include <optional>
#include <string>

#include "app_output.h"

namespace lumora::e2e {

inline constexpr const char* NoText = "<none>";

// The first visible match of a "/"-joined path, each name a descendant of the
// one before, in display order: the rule of the script runner's PATH.
const Json* findShown(const Json& from, const std::string& path);
// The first object of that name below from, shown or hidden.
const Json* findAny(const Json& from, const std::string& name);

int frameOf(const Json* node);
std::string labelOf(const Json* node);
std::string textOf(const Json* node);

// A question page as loaded into an answer or review area.
class PageView {
 public:
  explicit PageView(const Json* root) : root_(root) {}
  bool loaded() const { return root_ != nullptr; }
  int frame() const { return frameOf(root_); }
  // How many options r_1, r_2, r_3 the page holds.
  int optionCount() const;
  // The state of r_<k>: the frame it rests on (1 neutral, 2 chosen, 3 marked correct, 4 marked wrong).
  int optionState(int k) const;
  // Texts of the question's content module, where it is shown.
  std::string questionText() const;
  std::string optionText(int k) const;
  // The text of the feedback content module; none while it is not shown.
  std::optional<std::string> feedbackText() const;

 private:
  const Json* root_;
};

// One dump of the whole display tree.
class ScreenView {
 public:
  explicit ScreenView(const Json& stageDump);

  int shellFrame() const { return frameOf(shell_); }
  std::string shellLabel() const { return labelOf(shell_); }
  // The shell's video clip vv; -1 where it does not stand.
  int videoFrame() const;

  // The loaded exam module's main clip, inside the term frame's exam host.
  bool examShown() const { return exam_ != nullptr; }
  int examFrame() const { return exam_ ? frameOf(exam_) : -1; }
  // Objects of the exam by path below its main clip.
  const Json* exam(const std::string& path) const { return exam_ ? findShown(*exam_, path) : nullptr; }
  // The object of that name in the exam, shown or hidden.
  const Json* examAny(const std::string& name) const { return exam_ ? findAny(*exam_, name) : nullptr; }
  bool examShows(const std::string& path) const { return exam(path) != nullptr; }
  std::string examText(const std::string& path) const { return textOf(exam(path)); }
  int examFrameOf(const std::string& path) const { return frameOf(exam(path)); }

  // The page shown in "mc" (answer screen) or "mc1" (review screen).
  PageView page(const std::string& area) const;

 private:
  const Json* shell_ = nullptr;
  const Json* exam_ = nullptr;
};

}  // namespace lumora::e2e
