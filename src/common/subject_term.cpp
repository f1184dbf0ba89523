/*
 * Holds the table of pools and the lookups on it. The other functions build module paths from a
 * pool's folder or search its feedback questions.
 */
#include "common/subject_term.h"

#include <algorithm>

namespace lumora {

bool SubjectTerm::hasFeedback(int question) const {
  // The binary search needs feedbackSet in ascending order; a number out of place could be missed.
  return std::binary_search(feedbackSet.begin(), feedbackSet.end(), question);
}

std::string SubjectTerm::examModulePath() const { return std::string(examModuleFolder) + "/random"; }

std::string SubjectTerm::questionModulePath(int question) const {
  return std::string(examModuleFolder) + "/questions/Q" + std::to_string(question);
}

const std::array<SubjectTerm, 6>& allSubjectTerms() {
  // Built once, at the first call. The values are matched to the fields by position, so a field
  // moved in SubjectTerm must move in every row. With fewer than six rows the last entries would
  // hold null strings, which findSubjectTerm cannot compare.
  static const std::array<SubjectTerm, 6> terms{{
      {"Mathematics", "MathT1", "Ext/Math_01", "Math_01", "Math/Term01", 34, {24, 25, 26, 28, 30},
       "Mathematics, term 1"},
      {"Mathematics", "MathT2", "Ext/Math_02", "Math_02", "Math/Term02", 43, {31, 34, 40, 41},
       "Mathematics, term 2"},
      {"Scienc", "SciencT1", "Ext/Scienc_01", "Scienc_01", "Scienc/Term01", 60,
       {35, 37, 38, 43, 45, 46, 47, 48, 51, 53, 58, 59, 60}, "Science, term 1"},
      {"Scienc", "SciencT2", "Ext/Scienc_02", "Scienc_02", "Scienc/Term02", 60,
       {26, 28, 29, 32, 33, 35, 36, 38, 41, 43, 45, 46, 47, 49, 51, 53, 54, 55}, "Science, term 2"},
      {"SocialStudies", "SocialStudiesT1", "Ext/SocialStudies_01", "SocialStudies_01", "SocialStudies/Term01", 60,
       {31, 33, 34, 39, 45, 47, 50, 52, 53, 54, 57, 58, 60}, "Social Studies, term 1"},
      {"SocialStudies", "SocialStudiesT2", "Ext/SocialStudies_02", "SocialStudies_02", "SocialStudies/Term02", 60,
       {1, 2, 3, 7, 16, 26, 30, 33, 42, 46, 48, 57, 58}, "Social Studies, term 2"},
  }};
  return terms;
}

// "Math_01", "MathT1" and "Ext/Math_01" all find the same entry. The pointer leads into the static
// table, so it stays valid and is not to be freed.
const SubjectTerm* findSubjectTerm(const std::string& code) {
  for (const auto& t : allSubjectTerms())
    if (code == t.serverFolder || code == t.termFrameLabel || code == t.examModuleFolder) return &t;
  return nullptr;
}

}  // namespace lumora
