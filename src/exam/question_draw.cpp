/*
 * Numbers the question pool, answers a sort's comparison from a random number, and joins
 * identifiers into one text.
 */
#include "exam/question_draw.h"

#include "common/content_files.h"

namespace lumora {

int randomizeAnswer(double r) { return r > 0.5 ? 1 : -1; }

std::vector<std::string> poolIdentifiers(int poolSize) {
  std::vector<std::string> ids;
  for (int n = 1; n <= poolSize; ++n) ids.push_back(questionId(n));
  return ids;
}

std::string joinWithCommas(const std::vector<std::string>& ids) {
  std::string out;
  // The first identifier gets no comma, and an empty list gives an empty text.
  for (std::size_t k = 0; k < ids.size(); ++k) out += (k ? "," : "") + ids[k];
  return out;
}

}  // namespace lumora
