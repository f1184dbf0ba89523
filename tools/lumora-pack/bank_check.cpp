/*
 * Checks a parsed question bank against its subject term and gathers every problem found instead
 * of stopping at the first. The pool name comes first, then the numbering of the whole bank, then
 * each question whose number lies in the pool: its texts, options and feedback. Each finding
 * carries a line and, where it concerns one question, an id, which are later turned into a
 * readable message.
 */
#include "lumora-pack/bank_check.h"

#include <set>

#include "lumora-pack/text_boxes.h"
#include "lumora-pack/text_fit.h"
#include "pools/page_table.h"

namespace lumora::pack {
namespace {

std::string qid(int n) { return "Q" + std::to_string(n); }

class Checker {
 public:
  Checker(const Bank& bank, const SubjectTerm& term) : bank_(bank), term_(term) {}

  std::vector<BankProblem> run() {
    if (bank_.pool.empty())
      add(1, "", "has no pool: line (it must say \"pool: " + std::string(term_.serverFolder) + "\")");
    else if (bank_.pool != term_.serverFolder)
      add(bank_.poolLine, "", "the pool: line says \"" + bank_.pool + "\" where it must say \"" + term_.serverFolder + "\"");
    checkOrder();
    // The page table and the feedback lookup are asked only about numbers inside the pool.
    for (const auto& q : bank_.questions)
      if (q.number >= 1 && q.number <= term_.poolSize) checkQuestion(q);
    // Moves the list out, so a Checker is good for one run.
    return std::move(problems_);
  }

 private:
  void add(int line, std::string question, std::string message) {
    problems_.push_back({line, std::move(question), std::move(message)});
  }

  void checkOrder() {
    std::set<int> seen;
    int expected = 1;
    for (const auto& q : bank_.questions) {
      if (q.number > term_.poolSize) {
        add(q.line, qid(q.number), "the pool has only " + std::to_string(term_.poolSize) + " questions");
      } else if (!seen.insert(q.number).second) {
        // A repeat leaves expected alone, so the question after it is still compared with the
        // right number.
        add(q.line, qid(q.number), "appears a second time");
      } else {
        if (q.number != expected) add(q.line, qid(q.number), "comes where " + qid(expected) + " should");
        // Counting resumes from the number found, so one gap gives one order problem: with 1, 2,
        // 4, 5, Q4 comes where Q3 should, Q5 passes, and Q3 is listed as missing below.
        expected = q.number + 1;
      }
    }
    // A missing question has no line of its own, so it is reported at the last question's line, or
    // at 1 in an empty bank.
    int lastLine = bank_.questions.empty() ? 1 : bank_.questions.back().line;
    for (int n = 1; n <= term_.poolSize; ++n)
      if (!seen.count(n)) add(lastLine, qid(n), "is missing");
  }

  // The length first; a text within it must also fit its box when measured
  // with the app's faces, since wide letters take more room than the limit allows for.
  void checkText(const BankQuestion& q, const std::string& what, const std::string& text, std::size_t max,
                 const TextBox& box) {
    std::size_t chars = characterCount(text);
    if (chars > max) {
      add(q.line, qid(q.number), what + " is " + std::to_string(chars) + " characters long; at most " +
                                     std::to_string(max) + " fit the page");
      return;
    }
    TextFit& fit = appTextFit();
    if (text.empty() || fit.fitSize(text, box.width, box.height, box.bold, box.sizes)) return;
    // A non-empty problem means the measuring itself failed, which says nothing about the text. It
    // is reported at the first such text; later ones still get their length check.
    if (!fit.problem().empty()) {
      if (!fontsMissing_) add(q.line, qid(q.number), "the texts cannot be measured: " + fit.problem());
      fontsMissing_ = true;
      return;
    }
    // Relies on sizes ending with the smallest; the cast drops any fraction.
    std::string smallest = std::to_string(static_cast<int>(box.sizes.back()));
    add(q.line, qid(q.number), what + " does not fit its box on the page, even at the smallest type (" + smallest + ")");
  }

  void checkQuestion(const BankQuestion& q) {
    PageRow row = pageRow(term_, q.number);
    std::string id = qid(q.number);
    if (q.question.empty()) add(q.line, id, "has no question: line");
    checkText(q, "the question", q.question, MaxQuestionChars, questionBox());

    int count = static_cast<int>(q.options.size());
    // A wrong count does not end the check: the options that are there are still measured and
    // compared.
    if (count != row.optionCount)
      add(q.line, id, "has " + std::to_string(count) + " options; its page has " + std::to_string(row.optionCount));
    // Options are compared exactly and within one question, so a difference in case or spacing
    // makes them distinct.
    std::set<std::string> distinct;
    for (std::size_t k = 0; k < q.options.size(); ++k) {
      checkText(q, "option " + std::to_string(k + 1), q.options[k], MaxOptionChars, optionBox());
      if (!distinct.insert(q.options[k]).second) add(q.line, id, "option " + std::to_string(k + 1) + " repeats an earlier option");
    }

    bool wanted = term_.hasFeedback(q.number);
    if (wanted && !q.feedback)
      add(q.line, id, "needs a feedback: line (it has feedback content in " + std::string(term_.serverFolder) + ")");
    if (!wanted && q.feedback)
      add(q.line, id, "has a feedback: line, but it has no feedback content in " + std::string(term_.serverFolder));
    if (q.feedback) checkText(q, "the feedback", *q.feedback, MaxFeedbackChars, feedbackBox());
  }

  const Bank& bank_;
  const SubjectTerm& term_;
  std::vector<BankProblem> problems_;
  bool fontsMissing_ = false;  // said once, not for every text
};

}  // namespace

std::vector<BankProblem> checkBank(const Bank& bank, const SubjectTerm& term) { return Checker(bank, term).run(); }

std::string describe(const std::string& pool, const std::string& fileName, const BankProblem& p) {
  std::string who = p.question.empty() ? pool : pool + " " + p.question;
  return who + " (" + fileName + " line " + std::to_string(p.line) + "): " + p.message;
}

}  // namespace lumora::pack
