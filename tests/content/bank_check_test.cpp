// Reading question banks and checking them against the page tables.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "bank_samples.h"
#include "lumora-pack/bank_check.h"
#include "lumora-pack/bank_parser.h"

namespace lumora {
namespace {

using pack::checkBank;
using pack::parseBank;

// Everything wrong with a bank text, one described problem per line.
std::vector<std::string> problemsOf(const std::string& text, const SubjectTerm& term) {
  auto parsed = parseBank(text, std::string(term.serverFolder) + ".bank");
  // Parse problems come first, then those of the check. The check runs even on a bank that did not
  // parse cleanly, so one fault can give several lines; a test that expects a single line has to
  // pick a fault that only one rule sees.
  auto problems = parsed.problems;
  auto checked = checkBank(parsed.bank, term);
  problems.insert(problems.end(), checked.begin(), checked.end());
  std::vector<std::string> out;
  for (const auto& p : problems) out.push_back(pack::describe(term.serverFolder, parsed.bank.fileName, p));
  return out;
}

// Changes the first match only. The field name in the searched text keeps the match exact:
// "option: 2.3" is not found inside "option: 12.3". If the sample no longer holds the text, the
// test fails here and the string comes back unchanged, instead of a case quietly testing an
// unedited bank.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Gives the very text validBank writes for question n, as both come from questionBlock. The edits
// below depend on that: block(3) + block(4) is found only because the blocks stand next to each
// other with nothing between them.
std::string block(int n) { return testing::questionBlock(testing::mathsTerm1(), n); }

TEST(BankParser, ReadsQuestionsOptionsAndContinuedFeedback) {
  auto parsed = parseBank(testing::validBank(testing::mathsTerm1()), "Math_01.bank");
  // Stops the test here on a faulty parse, before the questions are indexed.
  ASSERT_TRUE(parsed.problems.empty());
  const auto& bank = parsed.bank;
  EXPECT_EQ(bank.pool, "Math_01");
  EXPECT_EQ(bank.title, "Mathematics, term 1");
  ASSERT_EQ(bank.questions.size(), 34u);
  // The list counts from 0, so index 23 holds Q24, a question with two options and a feedback
  // written over two lines.
  const auto& q24 = bank.questions[23];
  EXPECT_EQ(q24.number, 24);
  EXPECT_EQ(q24.question, "What is 24 + 24?");
  EXPECT_EQ(q24.options, (std::vector<std::string>{"24.1", "24.2"}));
  ASSERT_TRUE(q24.feedback);
  EXPECT_EQ(*q24.feedback, "Add 24 to itself: twice 24 is 48.") << "a continued line joins with a space";
  EXPECT_FALSE(bank.questions[0].feedback);
}

TEST(BankParser, AcceptsWindowsLineEndsAndAByteOrderMark) {
  std::string text = "\xEF\xBB\xBF" + testing::validBank(testing::mathsTerm1());
  std::string crlf;
  // Each "\n" becomes "\r\n" and other bytes pass through, the mark at the front included. Both
  // arms are strings so that the conditional has one type.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_TRUE(problemsOf(crlf, testing::mathsTerm1()).empty());
}

TEST(BankCheck, EveryBankOfTheAppPasses) {
  for (const auto& term : allSubjectTerms()) {
    auto path = std::filesystem::path(LUMORA_CONTENT_DIR) / (std::string(term.serverFolder) + ".bank");
    // A missing file is passed over here, so this test does not show that every term has its bank.
    if (!std::filesystem::exists(path)) continue;  // a bank still being written
    // Binary mode hands the parser the bytes as they are on disk, with no translation of line
    // ends.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // Adds one failure for each problem and goes on, so a single run lists the faults of all the
    // banks.
    for (const auto& p : problemsOf(text.str(), term)) ADD_FAILURE() << p;
  }
}

// The sample takes its option counts and feedback from the term itself, so it must suit each pool.
// The tests that damage the Math_01 sample rely on this: a problem they find then comes from their
// edit.
TEST(BankCheck, ValidBanksOfEveryPoolPass) {
  for (const auto& term : allSubjectTerms())
    EXPECT_TRUE(problemsOf(testing::validBank(term), term).empty()) << term.serverFolder;
}

// A fault put into a valid Math_01 bank, and what the refusal must say.
struct BadBank {
  const char* what;
  // Takes the valid bank by value, so an edit cannot leak into the next case.
  std::function<std::string(std::string)> edit;
  const char* names;  // the pool and question named
  const char* reason;
};

// The reported question is the one the parser has reached, not always the one edited: with the
// heading of Q14 spoiled, the fault is named under Q13. Faults outside any question are named
// "Math_01 (", the pool followed directly by the file. The long question and option are one
// character over their limits, 281 against 280 and 61 against 60; the long feedback keeps its
// first line, so it comes to 18 + 501 = 519 against 500.
const BadBank BadBanks[] = {
    {"a question left out", [](std::string s) { return replaced(s, block(7), ""); }, "Math_01 Q7", "is missing"},
    {"a question twice", [](std::string s) { return replaced(s, block(8), block(8) + block(8)); }, "Math_01 Q8",
     "appears a second time"},
    {"two questions swapped", [](std::string s) { return replaced(s, block(3) + block(4), block(4) + block(3)); },
     "Math_01 Q4", "comes where Q3 should"},
    {"a question past the pool", [](std::string s) { return s + replaced(block(34), "[Q34]", "[Q35]"); },
     "Math_01 Q35", "only 34 questions"},
    {"an option too few", [](std::string s) { return replaced(s, "option: 2.3\n", ""); }, "Math_01 Q2",
     "has 2 options; its page has 3"},
    {"an option too many", [](std::string s) { return replaced(s, "option: 25.2\n", "option: 25.2\noption: 25.3\n"); },
     "Math_01 Q25", "has 3 options; its page has 2"},
    {"feedback missing", [](std::string s) { return replaced(s, "feedback: Add 26 to itself:\n  twice 26 is 52.\n", ""); },
     "Math_01 Q26", "needs a feedback: line"},
    {"feedback where there is none", [](std::string s) { return replaced(s, "option: 1.3\n", "option: 1.3\nfeedback: Why.\n"); },
     "Math_01 Q1", "has no feedback content in Math_01"},
    {"feedback twice", [](std::string s) { return replaced(s, "  twice 24 is 48.\n", "  twice 24 is 48.\nfeedback: x\n"); },
     "Math_01 Q24", "given twice"},
    {"question too long",
     [](std::string s) { return replaced(s, "question: What is 5 + 5?", "question: " + std::string(281, 'a')); },
     "Math_01 Q5", "281 characters long; at most 280"},
    {"option too long", [](std::string s) { return replaced(s, "option: 6.1\n", "option: " + std::string(61, 'b') + "\n"); },
     "Math_01 Q6", "at most 60"},
    {"feedback too long", [](std::string s) { return replaced(s, "  twice 28 is 56.", "  " + std::string(501, 'c')); },
     "Math_01 Q28", "at most 500"},
    {"feedback of wide letters, within the length but not the box",
     [](std::string s) {
       // Builds 500 characters in words of four W, with a space at every fifth place. The length
       // limit is met and lines can break between words, so only the measured size of the text can
       // refuse it.
       std::string wide;
       while (wide.size() < 500) wide += wide.size() % 5 == 4 ? ' ' : 'W';
       return replaced(s, "feedback: Add 28 to itself:\n  twice 28 is 56.", "feedback: " + wide);
     },
     "Math_01 Q28", "does not fit its box on the page, even at the smallest type (16)"},
    {"question twice", [](std::string s) { return replaced(s, "question: What is 9 + 9?\n", "question: A\nquestion: B\n"); },
     "Math_01 Q9", "question: given twice"},
    {"no question text", [](std::string s) { return replaced(s, "question: What is 10 + 10?\n", ""); }, "Math_01 Q10",
     "has no question: line"},
    {"an empty option", [](std::string s) { return replaced(s, "option: 11.1\n", "option:\n"); }, "Math_01 Q11",
     "option: is empty"},
    {"the same option twice", [](std::string s) { return replaced(s, "option: 12.2\n", "option: 12.1\n"); }, "Math_01 Q12",
     "repeats an earlier option"},
    {"an unknown field", [](std::string s) { return replaced(s, "option: 13.1\n", "answer: 13.1\n"); }, "Math_01 Q13",
     "unknown field \"answer\""},
    {"a bad heading", [](std::string s) { return replaced(s, "[Q14]", "[Question 14]"); }, "Math_01 Q13",
     "not a question heading"},
    {"a line in a tab", [](std::string s) { return replaced(s, "option: 15.1\n", "\toption: 15.1\n"); }, "Math_01 Q15",
     "two spaces"},
    {"a continued line after a blank", [](std::string s) { return replaced(s, "option: 16.3\n", "option: 16.3\n\n  more\n"); },
     "Math_01 Q16", "no field above it"},
    {"not UTF-8", [](std::string s) { return replaced(s, "option: 17.1\n", "option: 17\xE9" ".1\n"); }, "Math_01 Q17",
     "not text"},
    {"a delete character, which content refuses", [](std::string s) { return replaced(s, "option: 17.1\n", "option: 17\x7F.1\n"); },
     "Math_01 Q17", "not text"},
    {"the wrong pool", [](std::string s) { return replaced(s, "pool: Math_01", "pool: Math_02"); }, "Math_01 (",
     "must say \"Math_01\""},
    {"a header field among questions", [](std::string s) { return s + "title: late\n"; }, "Math_01 Q34",
     "belongs before the first question"},
    {"an option before any question", [](std::string s) { return replaced(s, "\n\n[Q1]", "\noption: x\n\n[Q1]"); },
     "Math_01 (", "comes before the first question heading"},
};

TEST(BankCheck, RefusesEachBadBankNamingThePoolAndQuestion) {
  const std::string good = testing::validBank(testing::mathsTerm1());
  for (const auto& c : BadBanks) {
    auto problems = problemsOf(c.edit(good), testing::mathsTerm1());
    bool named = false;
    // The name must open the line and the reason must stand in that same line. Further problems
    // caused by the same edit are allowed.
    for (const auto& p : problems) named = named || (p.find(c.names) == 0 && p.find(c.reason) != std::string::npos);
    EXPECT_TRUE(named) << c.what << ": expected \"" << c.names << " ... " << c.reason << "\" among:\n"
                       << ::testing::PrintToString(problems);
  }
}

TEST(BankCheck, LengthsCountCharactersNotBytes) {
  std::string times;
  // Exactly at the limit of 280 characters but 560 bytes long, so a count of bytes would refuse
  // it.
  for (int i = 0; i < 280; ++i) times += "×";  // two bytes each
  auto text = replaced(testing::validBank(testing::mathsTerm1()), "question: What is 5 + 5?", "question: " + times);
  EXPECT_TRUE(problemsOf(text, testing::mathsTerm1()).empty());
}

TEST(BankCheck, ProblemsGiveTheLineOfTheQuestion) {
  auto text = replaced(testing::validBank(testing::mathsTerm1()), "option: 2.3\n", "");
  auto problems = problemsOf(text, testing::mathsTerm1());
  // One removed option must give one problem and no follow-up, and the index below needs it to be
  // there.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "Math_01 Q2 (Math_01.bank line 11): has 2 options; its page has 3");
}

}  // namespace
}  // namespace lumora
