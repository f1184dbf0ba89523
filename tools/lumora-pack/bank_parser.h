#pragma once
// Reading a question bank: the teacher-edited text file of one pool.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumora::pack {

struct BankQuestion {
  int number = 0;  // n of its "[Q<n>]" heading
  int line = 0;    // line of the heading
  std::string question;
  std::vector<std::string> options;  // in the order written; the first is the correct answer
  std::optional<std::string> feedback;
};

struct Bank {
  std::string fileName;  // "Math_01.bank", for messages
  std::string pool;      // the "pool:" line
  int poolLine = 0;
  std::string title;
  std::vector<BankQuestion> questions;  // in file order
};

// One reason a bank is refused. question is "Q7" when the problem is in a
// question, empty for the file's header.
struct BankProblem {
  int line = 0;
  std::string question;
  std::string message;
};

struct BankParse {
  Bank bank;
  std::vector<BankProblem> problems;  // syntax only; the page table check comes after
};

inline constexpr std::size_t MaxBankBytes = 1u << 20;

BankParse parseBank(std::string_view text, std::string fileName);

// Characters (Unicode code points) in valid UTF-8 text.
std::size_t characterCount(std::string_view utf8);
bool validUtf8(std::string_view text);

}  // namespace lumora::pack
