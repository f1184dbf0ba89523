// Answer patterns a test-wise student could score by without knowing the
// topic, counted over every question bank of the app: always answering True
// or Yes, or always picking the longest option.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "common/subject_term.h"
#include "lumora-pack/bank_parser.h"

namespace lumora {
namespace {

struct CueCounts {
  int binary = 0, trueOrYes = 0;          // true/false and yes/no items, and those keyed True or Yes
  int threeOption = 0, firstLongest = 0;  // three-option items, and those whose option 1 is strictly the longest
};

bool sameSet(const std::vector<std::string>& options, const char* a, const char* b) {
  return options.size() == 2 && ((options[0] == a && options[1] == b) || (options[0] == b && options[1] == a));
}

// Option 1 is the key in every bank.
CueCounts countCues(const pack::Bank& bank) {
  CueCounts c;
  for (const auto& q : bank.questions) {
    const auto& o = q.options;
    if (sameSet(o, "True", "False") || sameSet(o, "Yes", "No")) {
      ++c.binary;
      if (o[0] == "True" || o[0] == "Yes") ++c.trueOrYes;
    }
    if (o.size() == 3) {
      ++c.threeOption;
      auto first = pack::characterCount(o[0]);
      if (first > pack::characterCount(o[1]) && first > pack::characterCount(o[2])) ++c.firstLongest;
    }
  }
  return c;
}

std::string percent(int part, int whole) { return std::to_string(whole ? (100 * part + whole / 2) / whole : 0) + "%"; }

class BankCues : public ::testing::TestWithParam<std::string> {
 protected:
  pack::Bank readBank() {
    auto path = std::filesystem::path(LUMORA_CONTENT_DIR) / (GetParam() + ".bank");
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << "no bank " << path;
    std::stringstream text;
    text << in.rdbuf();
    auto parsed = pack::parseBank(text.str(), path.filename().string());
    EXPECT_TRUE(parsed.problems.empty()) << path << " does not parse";
    return parsed.bank;
  }
};

TEST_P(BankCues, TrueAndYesKeysAreNeitherFewNorMany) {
  auto c = countCues(readBank());
  if (c.binary == 0) GTEST_SKIP() << GetParam() << " has no true/false or yes/no items";
  // 40% to 60%, in whole counts.
  EXPECT_TRUE(5 * c.trueOrYes >= 2 * c.binary && 5 * c.trueOrYes <= 3 * c.binary)
      << GetParam() << ": " << c.trueOrYes << " of its " << c.binary
      << " true/false and yes/no items are keyed True or Yes (" << percent(c.trueOrYes, c.binary)
      << "); 40% to 60% keeps always-True from scoring";
}

TEST_P(BankCues, OptionOneIsSeldomTheLongest) {
  auto c = countCues(readBank());
  EXPECT_LE(3 * c.firstLongest, c.threeOption)
      << GetParam() << ": option 1 is strictly the longest in " << c.firstLongest << " of its "
      << c.threeOption << " three-option items (" << percent(c.firstLongest, c.threeOption)
      << "); at most a third keeps picking the longest from scoring";
}

std::vector<std::string> everyPool() {
  std::vector<std::string> pools;
  for (const auto& t : allSubjectTerms()) pools.emplace_back(t.serverFolder);
  return pools;
}

INSTANTIATE_TEST_SUITE_P(EveryBank, BankCues, ::testing::ValuesIn(everyPool()),
                         [](const auto& p) { return p.param; });

}  // namespace
}  // namespace lumora
