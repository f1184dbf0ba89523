/*
 * Answers page lookups from a fixed table of exceptions per pool, combined with the feedback
 * questions that the SubjectTerm itself reports. Whatever the table does not list gets two options
 * and StandardLayout.
 */
#include "pools/page_table.h"

#include <set>
#include <stdexcept>
#include <string_view>

namespace lumora {
namespace {

// Per pool: the questions with three options and the layout exceptions; every
// question of the FeedbackSet has two options and LongFeedbackLayout, every
// other question StandardLayout.
struct PoolRows {
  std::string_view serverFolder;
  std::set<int> threeOptions;
  std::set<int> extended;
  std::set<int> shortened;
};

// Both ends are included, and more seeds the result, so calls can be nested: range(1, 24, {27})
// gives 1 to 24 plus 27.
std::set<int> range(int a, int b, std::set<int> more = {}) {
  for (int i = a; i <= b; ++i) more.insert(i);
  return more;
}

const PoolRows& rowsOf(const SubjectTerm& term) {
  static const PoolRows pools[] = {
      {"Math_01", range(1, 23), {23}, {}},
      {"Math_02", range(1, 30), {}, {}},
      {"Scienc_01", range(1, 33), {}, {49, 50}},
      {"Scienc_02", range(1, 24, {27}), {}, {}},
      {"SocialStudies_01", range(1, 29), {}, {}},
      {"SocialStudies_02",
       range(10, 12, range(18, 24, {36, 40, 41, 44, 52, 53, 54, 59, 60})), {}, {}},
  };
  for (const auto& p : pools)
    if (p.serverFolder == term.serverFolder) return p;
  // A pool missing from the table is an error, not a page of defaults.
  throw std::invalid_argument(std::string("no page table for ") + term.serverFolder);
}

}  // namespace

PageRow pageRow(const SubjectTerm& term, int question) {
  if (question < 1 || question > term.poolSize)
    throw std::out_of_range("question " + std::to_string(question) + " is outside the pool");
  const auto& rows = rowsOf(term);
  // Tested first, so feedback overrides any table entry. Otherwise question 23 of Math_01 gets
  // three options and ExtendedLayout.
  if (term.hasFeedback(question)) return {2, LongFeedbackLayout};
  int options = rows.threeOptions.count(question) ? 3 : 2;
  if (rows.extended.count(question)) return {options, ExtendedLayout};
  if (rows.shortened.count(question)) return {options, ShortenedLayout};
  return {options, StandardLayout};
}

}  // namespace lumora
