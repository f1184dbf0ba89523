/*
 * Turns the text of a bank into a Bank and a list of syntax problems, carrying on after a bad line
 * so that one pass reports them all. parseBank hands the text to a BankReader, which cuts it into
 * lines and sorts each by its first characters: comment, continuation, heading or field. A heading
 * appends a question; a field fills the question appended last, or the bank's header while there
 * is none. Between lines the reader keeps only the result so far and open_, the field that may
 * still be continued.
 */
#include "lumora-pack/bank_parser.h"

#include <charconv>
#include <cstdint>

namespace lumora::pack {
namespace {

// Dropping '\r' lets a file with CRLF line ends read like any other; left in place, validUtf8
// would refuse it as a control character.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string_view trimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// "[Q<n>]" with 1 to 4 digits; 0 when the line is not one.
int headingNumber(std::string_view line) {
  if (line.size() < 4 || line.substr(0, 2) != "[Q" || line.back() != ']') return 0;
  // Leaves out "[Q" and "]": "[Q12]" has size 5, so this takes 2 characters from index 2, "12". A
  // leading zero is refused below, which also keeps "[Q0]" from counting as a heading.
  auto digits = line.substr(2, line.size() - 3);
  if (digits.empty() || digits.size() > 4 || digits.front() == '0') return 0;
  int n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  return ec == std::errc() && end == digits.data() + digits.size() ? n : 0;
}

class BankReader {
 public:
  explicit BankReader(std::string fileName) { out_.bank.fileName = std::move(fileName); }

  BankParse read(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // a byte order mark some editors add
    int lineNo = 0;
    while (!text.empty() || lineNo == 0) {
      auto cut = text.find('\n');
      std::string_view raw = text.substr(0, cut);
      text.remove_prefix(cut == std::string_view::npos ? text.size() : cut + 1);
      ++lineNo;
      readLine(trimRight(raw), lineNo);
      if (text.empty()) break;
    }
    // out_ is a member, so a plain return would copy it. The move empties the reader, which
    // therefore serves one text only.
    return std::move(out_);
  }

 private:
  void problem(int line, std::string message) {
    out_.problems.push_back({line, current() ? "Q" + std::to_string(current()->number) : "", std::move(message)});
  }
  BankQuestion* current() { return out_.bank.questions.empty() ? nullptr : &out_.bank.questions.back(); }

  void readLine(std::string_view line, int lineNo) {
    if (!validUtf8(line)) {
      problem(lineNo, "the line holds bytes that are not text (invalid UTF-8 or a control character)");
      open_ = nullptr;
      return;
    }
    // trimRight has already run, so a line of spaces alone is empty here and ends the field
    // instead of continuing it.
    if (line.empty() || line.front() == '#') {
      open_ = nullptr;  // a blank or comment line ends the field above it
      return;
    }
    if (line.substr(0, 2) == "  ") {
      if (!open_) return problem(lineNo, "a continued line (two spaces) with no field above it");
      *open_ += ' ';
      *open_ += trimLeft(line);
      return;
    }
    // Must come before the heading and field handling: appending to questions or options can move
    // the strings that open_ points into.
    open_ = nullptr;
    if (line.front() == ' ' || line.front() == '\t')
      return problem(lineNo, "continue a field on a line starting with two spaces");
    if (line.front() == '[') return readHeading(line, lineNo);
    // Only the first colon splits, so "question: Simplify 4:6" keeps "Simplify 4:6" whole.
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return problem(lineNo, "not a field: \"" + std::string(line.substr(0, 40)) + "\"");
    readField(line.substr(0, colon), trimLeft(line.substr(colon + 1)), lineNo);
  }

  void readHeading(std::string_view line, int lineNo) {
    int n = headingNumber(line);
    if (n == 0) {
      problem(lineNo, "not a question heading [Q<n>]: \"" + std::string(line.substr(0, 40)) + "\"");
      return;
    }
    BankQuestion q;
    q.number = n;
    q.line = lineNo;
    // From here on current() is this question. Repeated or unordered numbers are accepted, as only
    // syntax is judged here.
    out_.bank.questions.push_back(std::move(q));
  }

  void readField(std::string_view key, std::string_view value, int lineNo) {
    BankQuestion* q = current();
    bool header = key == "pool" || key == "title";
    bool body = key == "question" || key == "option" || key == "feedback";
    if (!header && !body) return problem(lineNo, "unknown field \"" + std::string(key.substr(0, 40)) + "\"");
    if (header && q) return problem(lineNo, std::string(key) + ": belongs before the first question");
    if (body && !q) return problem(lineNo, std::string(key) + ": comes before the first question heading");
    // once() takes an empty string to mean "not given yet", so an empty value must not get past
    // this line.
    if (value.empty()) return problem(lineNo, std::string(key) + ": is empty");

    std::string* target = nullptr;
    if (key == "pool") {
      target = once(out_.bank.pool, "pool", lineNo);
      if (target) out_.bank.poolLine = lineNo;
    }
    else if (key == "title") target = once(out_.bank.title, "title", lineNo);
    else if (key == "question") target = once(q->question, "question", lineNo);
    else if (key == "option") target = &q->options.emplace_back();
    else if (q->feedback) problem(lineNo, "feedback: given twice");
    else target = &q->feedback.emplace();
    // A repeated field keeps its first value, and open_ stays null, so lines continuing the repeat
    // are reported as well.
    if (!target) return;
    *target = std::string(value);
    open_ = target;
  }

  std::string* once(std::string& field, const char* what, int lineNo) {
    if (!field.empty()) {
      problem(lineNo, std::string(what) + ": given twice");
      return nullptr;
    }
    return &field;
  }

  BankParse out_;
  std::string* open_ = nullptr;  // the field that a continued line extends
};

}  // namespace

bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    // The leading byte gives the length of the sequence; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    // The mask keeps the leading byte's payload bits, and each further byte adds six. For C3 A9,
    // len is 2, C3 & 1F gives 3, and (3 << 6) | 29 gives E9, the code point of é.
    std::uint32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) {
      auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not text.
    static constexpr std::uint32_t MinOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < MinOfLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if ((cp < 0x20 && cp != '\t') || cp == 0x7F) return false;  // no control characters in a line
    i += len;
  }
  return true;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), one per code point if the text is
// valid: C3 A9 counts as 1.
std::size_t characterCount(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

BankParse parseBank(std::string_view text, std::string fileName) { return BankReader(std::move(fileName)).read(text); }

}  // namespace lumora::pack
