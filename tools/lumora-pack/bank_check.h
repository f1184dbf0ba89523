#pragma once
// Checking a parsed bank against the app's page table for its pool.
#include <string>
#include <vector>

#include "common/subject_term.h"
#include "lumora-pack/bank_parser.h"

namespace lumora::pack {

// Longest texts, in characters, that the page boxes are laid out for.
inline constexpr std::size_t MaxQuestionChars = 280;
inline constexpr std::size_t MaxOptionChars = 60;
inline constexpr std::size_t MaxFeedbackChars = 500;

// Every question 1..PoolSize once and in order; the option count of its page;
// feedback text exactly for the pool's FeedbackSet; the length limits, and
// that each text fits its box at one of its type sizes.
std::vector<BankProblem> checkBank(const Bank& bank, const SubjectTerm& term);

// "Math_01 Q7 (Math_01.bank line 42): has 3 options; its page has 2"
std::string describe(const std::string& pool, const std::string& fileName, const BankProblem& p);

}  // namespace lumora::pack
