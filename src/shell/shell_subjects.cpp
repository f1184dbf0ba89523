/*
 * Holds the constant tables from which the menu and clip code build and wire their controls, with
 * lookups from a label to a subject or term. The tables are function-local statics, so references
 * and pointers into them stay valid while the app runs. Row order matters, because callers derive
 * frame numbers and button rows from it.
 */
#include "shell/shell_subjects.h"

namespace lumora::shell {

const std::array<SubjectEntry, 3>& shellSubjects() {
  static const std::array<SubjectEntry, 3> subjects{{
      {"Mathematics", "Mathematics", "maSign", "MA", "Numbers, shapes and measures. Practise for your term exam!"},
      {"Scienc", "Science", "scSign", "SC", "Living things, materials and energy. Test what you know!"},
      {"SocialStudies", "Social Studies", "ssSign", "SS", "People, places and the past. Get ready for your exam!"},
  }};
  return subjects;
}

const std::array<TermSignEntry, 2>& termSigns() {
  static const std::array<TermSignEntry, 2> signs{{
      {"t01Sign", "T01", "Term 1", "20 questions from the first term. You have 30 minutes."},
      {"t02Sign", "T02", "Term 2", "20 questions from the second term. You have 30 minutes."},
  }};
  return signs;
}

const SubjectEntry* subjectOfMenu(const std::string& termMenuLabel) {
  for (const auto& s : shellSubjects())
    if (termMenuLabel == s.termMenuLabel) return &s;
  return nullptr;
}

int termNumber(const SubjectTerm& term) {
  std::string label = term.termFrameLabel;
  // Only the last character counts: "MathT2" gives 2, while "MathT1" and an empty label give 1.
  return !label.empty() && label.back() == '2' ? 2 : 1;
}

std::string termButtonText(const SubjectTerm& term) { return "Term " + std::to_string(termNumber(term)); }

}  // namespace lumora::shell
