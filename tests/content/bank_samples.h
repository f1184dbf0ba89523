#pragma once
// A question bank that fits a pool's page table, written out as a teacher
// would, for the bank and pack tests to change.
#include <string>

#include "common/subject_term.h"
#include "pools/page_table.h"

namespace lumora::testing {

inline std::string questionBlock(const SubjectTerm& term, int n) {
  std::string s = "[Q" + std::to_string(n) + "]\n";
  s += "question: What is " + std::to_string(n) + " + " + std::to_string(n) + "?\n";
  int k = pageRow(term, n).optionCount;
  for (int i = 1; i <= k; ++i) s += "option: " + std::to_string(n) + "." + std::to_string(i) + "\n";
  if (term.hasFeedback(n))
    s += "feedback: Add " + std::to_string(n) + " to itself:\n  twice " + std::to_string(n) + " is " +
         std::to_string(2 * n) + ".\n";
  return s + "\n";
}

inline std::string validBank(const SubjectTerm& term) {
  std::string s = "# A bank for the tests.\npool: " + std::string(term.serverFolder) + "\ntitle: " + term.title + "\n\n";
  for (int n = 1; n <= term.poolSize; ++n) s += questionBlock(term, n);
  return s;
}

inline const SubjectTerm& mathsTerm1() { return *findSubjectTerm("Math_01"); }

}  // namespace lumora::testing
