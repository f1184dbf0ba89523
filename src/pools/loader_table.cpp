/*
 * Derives loader rows from the pool data on each call and stores nothing; the single lookup and
 * the full table both build on loadersOf, so they cannot disagree.
 */
#include "pools/loader_table.h"

namespace lumora {

std::vector<LoaderRow> loadersOf(const SubjectTerm& term, int question) {
  std::vector<LoaderRow> rows;
  if (question < 1 || question > term.poolSize) return rows;
  rows.push_back({question, LoaderRole::QuestionContent, ContentFile{question, false}});
  // A question 5 with feedback gives two rows, for "Q5" and then "Q5F"; without feedback it gives
  // only the first.
  if (term.hasFeedback(question))
    rows.push_back({question, LoaderRole::FeedbackContent, ContentFile{question, true}});
  return rows;
}

std::optional<LoaderRow> loaderOf(const SubjectTerm& term, int question, LoaderRole role) {
  for (const auto& row : loadersOf(term, question))
    if (row.role == role) return row;
  return std::nullopt;
}

std::vector<LoaderRow> loaderTable(const SubjectTerm& term) {
  std::vector<LoaderRow> all;
  for (int n = 1; n <= term.poolSize; ++n) {
    auto rows = loadersOf(term, n);
    all.insert(all.end(), rows.begin(), rows.end());
  }
  return all;
}

}  // namespace lumora
