#pragma once
// The shell's menus as data: the three subjects with their buttons and sign
// clips, and the two term sign buttons. The menu scripts wire controls by
// walking these tables.
#include <array>
#include <string>

#include "common/subject_term.h"

namespace lumora::shell {

struct SubjectEntry {
  const char* termMenuLabel;  // also the name of its button on "Main": "Mathematics", "Scienc", "SocialStudies"
  const char* displayName;    // what the button says: "Mathematics", "Science", "Social Studies"
  const char* signButton;     // "maSign", "scSign", "ssSign"
  const char* signLabel;      // the frame of vv it plays: "MA", "SC", "SS"
  const char* signCaption;    // the line the sign clip shows under the name
};

struct TermSignEntry {
  const char* signButton;  // "t01Sign", "t02Sign"
  const char* signLabel;   // "T01", "T02"
  const char* displayName; // "Term 1", "Term 2"
  const char* signCaption;
};

const std::array<SubjectEntry, 3>& shellSubjects();
const std::array<TermSignEntry, 2>& termSigns();

// The subject of a term menu label; null for any other label.
const SubjectEntry* subjectOfMenu(const std::string& termMenuLabel);
// 1 or 2: the term a pool belongs to, from its term frame label ("MathT1").
int termNumber(const SubjectTerm& term);
// What a term button says: "Term 1" or "Term 2".
std::string termButtonText(const SubjectTerm& term);

// Names of the touch handlers, after their control: "MathematicsBtn", "maSignBtn", "MathT1Btn".
inline std::string handlerName(const std::string& control) { return control + "Btn"; }

}  // namespace lumora::shell
