#pragma once
// The six pools and their codes.
#include <array>
#include <string>
#include <vector>

namespace lumora {

struct SubjectTerm {
  const char* termMenuLabel;     // "Mathematics", "Scienc", "SocialStudies"
  const char* termFrameLabel;    // "MathT1" ...
  const char* examModuleFolder;  // "Ext/Math_01" ...
  const char* serverFolder;      // "Math_01" ...
  const char* deviceFolder;      // "Math/Term01" ...
  int poolSize;
  std::vector<int> feedbackSet;  // ascending question numbers with feedback content
  const char* title;             // for people: "Mathematics, term 1"

  bool hasFeedback(int question) const;
  // "Ext/Math_01/random"
  std::string examModulePath() const;
  // "Ext/Math_01/questions/Q17"
  std::string questionModulePath(int question) const;
};

// All six, in the order of the shell's term frames.
const std::array<SubjectTerm, 6>& allSubjectTerms();
// Finds a pool by its server folder ("Math_01"), term frame label ("MathT1") or
// exam module folder ("Ext/Math_01"); null when there is none.
const SubjectTerm* findSubjectTerm(const std::string& code);

}  // namespace lumora
