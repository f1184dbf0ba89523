/*
 * Looks up a question by its number in the term's bank file, which is read and parsed once per
 * pool and kept for the rest of the process.
 */
#include "question_bank.h"

#include <fstream>
#include <iterator>
#include <map>

namespace lumora::e2e {

const pack::BankQuestion& bankQuestion(const MathTerm& term, int n) {
  static std::map<std::string, pack::Bank> banks;
  auto it = banks.find(term.pool);
  if (it == banks.end()) {
    const std::string path = std::string(LUMORA_BANK_DIR) + "/" + term.pool + ".bank";
    std::ifstream in(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(in), {});
    auto parsed = pack::parseBank(text, term.pool + ".bank");
    EXPECT_TRUE(parsed.problems.empty()) << path << " does not parse";
    it = banks.emplace(term.pool, std::move(parsed.bank)).first;
  }
  for (const auto& q : it->second.questions)
    if (q.number == n) return q;
  // Static because it is returned by reference; the caller goes on with a default entry after the
  // recorded failure.
  static const pack::BankQuestion none;
  ADD_FAILURE() << term.pool << " has no question " << n;
  return none;
}

}  // namespace lumora::e2e
