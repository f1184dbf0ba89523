// libFuzzer entry for question banks: every input is read as a bank. Each
// problem names its line and says what is wrong; a bank that reads and checks
// clean against its pool must pack into content modules that the app accepts.
//   bank_parser_fuzz -dict=fuzz/bank.dict CORPUS_DIR fuzz/corpus/bank_parser_fuzz
#include <cstdint>
#include <string>
#include <string_view>

#include "lumora-pack/bank_check.h"
#include "lumora-pack/bank_parser.h"
#include "lumora-pack/module_writer.h"

namespace {

void requireExplained(const std::vector<lumora::pack::BankProblem>& problems) {
  for (const auto& p : problems)
    if (p.line < 1 || p.message.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > lumora::pack::MaxBankBytes) return 0;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = lumora::pack::parseBank(text, "fuzz.bank");
  requireExplained(parsed.problems);
  for (const auto& q : parsed.bank.questions) {
    if (!lumora::pack::validUtf8(q.question)) __builtin_trap();
    for (const auto& o : q.options)
      if (!lumora::pack::validUtf8(o)) __builtin_trap();
  }
  if (!parsed.problems.empty()) return 0;

  const auto* term = lumora::findSubjectTerm(parsed.bank.pool);
  if (!term) return 0;
  auto problems = lumora::pack::checkBank(parsed.bank, *term);
  requireExplained(problems);
  if (!problems.empty()) return 0;
  std::string why;
  auto packed = lumora::pack::packPool(*term, parsed.bank, why);
  if (!packed) __builtin_trap();  // the checker passed a bank the app would refuse
  return 0;
}
