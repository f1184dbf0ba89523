// Answer patterns a test-wise student could score by without knowing the
// topic, counted over every question bank of the app: always answering True
// or Yes, always pressing the same row, or always picking the longest option.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "common/page_geometry.h"
#include "common/subject_term.h"
#include "lumora-pack/bank_parser.h"

namespace lumora {
namespace {

// A two-option kind: the items whose options are exactly these two words.
struct BinaryKind {
  const char* name;
  const char* first;  // True, Yes: the answer always-pressing students pick
  const char* second;
};
constexpr BinaryKind Kinds[] = {{"true/false", "True", "False"}, {"yes/no", "Yes", "No"}};
constexpr std::size_t KindCount = std::size(Kinds);

struct KindCounts {
  int items = 0;
  int keyedFirst = 0;  // keyed True or Yes
  int keyOnTop = 0;    // the key shown in the top row of the page
};

struct CueCounts {
  KindCounts kinds[KindCount];
  int threeOption = 0, firstLongest = 0;  // three-option items, and those whose option 1 is strictly the longest
};

bool isKind(const std::vector<std::string>& o, const BinaryKind& k) {
  return o.size() == 2 && ((o[0] == k.first && o[1] == k.second) || (o[0] == k.second && o[1] == k.first));
}

// Option 1 is the key in every bank; the page puts it in the row optionRow gives.
CueCounts countCues(const pack::Bank& bank) {
  CueCounts c;
  for (const auto& q : bank.questions) {
    const auto& o = q.options;
    for (std::size_t k = 0; k < KindCount; ++k) {
      if (!isKind(o, Kinds[k])) continue;
      auto& kc = c.kinds[k];
      ++kc.items;
      if (o[0] == Kinds[k].first) ++kc.keyedFirst;
      if (page::optionRow(q.number, 1, 2) == 0) ++kc.keyOnTop;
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
  for (std::size_t k = 0; k < KindCount; ++k) {
    const auto& kc = c.kinds[k];
    if (kc.items == 0) continue;
    // 40% to 60%, in whole counts: a kind of one or three items cannot pass.
    EXPECT_TRUE(5 * kc.keyedFirst >= 2 * kc.items && 5 * kc.keyedFirst <= 3 * kc.items)
        << GetParam() << ": " << kc.keyedFirst << " of its " << kc.items << " " << Kinds[k].name
        << " items are keyed " << Kinds[k].first << " (" << percent(kc.keyedFirst, kc.items)
        << "); 40% to 60% keeps always-" << Kinds[k].first << " from scoring";
  }
}

TEST_P(BankCues, KeysStandInBothRowsOfThePage) {
  auto c = countCues(readBank());
  for (std::size_t k = 0; k < KindCount; ++k) {
    const auto& kc = c.kinds[k];
    if (kc.items < 4) continue;  // too few for a share to mean anything
    EXPECT_TRUE(3 * kc.keyOnTop >= kc.items && 3 * kc.keyOnTop <= 2 * kc.items)
        << GetParam() << ": the key of " << kc.keyOnTop << " of its " << kc.items << " " << Kinds[k].name
        << " items stands in the top row (" << percent(kc.keyOnTop, kc.items)
        << "); a third to two thirds keeps always pressing one row from scoring";
  }
}

TEST_P(BankCues, OptionOneIsSeldomTheLongest) {
  auto c = countCues(readBank());
  EXPECT_LE(3 * c.firstLongest, c.threeOption)
      << GetParam() << ": option 1 is strictly the longest in " << c.firstLongest << " of its "
      << c.threeOption << " three-option items (" << percent(c.firstLongest, c.threeOption)
      << "); at most a third keeps picking the longest from scoring";
}

// Every word of the bank's texts, as written.
std::set<std::string> wordsOf(const pack::Bank& bank) {
  std::set<std::string> words;
  auto add = [&](const std::string& text) {
    std::string w;
    for (char ch : text + ' ') {
      if (std::isalpha(static_cast<unsigned char>(ch))) {
        w += ch;
      } else if (!w.empty()) {
        words.insert(w);
        w.clear();
      }
    }
  };
  for (const auto& q : bank.questions) {
    add(q.question);
    for (const auto& o : q.options) add(o);
    if (q.feedback) add(*q.feedback);
  }
  return words;
}

// "True or false: the Sahara ...": the statement goes on in lower case, and a
// capital stays only on a name, a word the bank never writes in lower case.
TEST_P(BankCues, TrueOrFalseStatementsGoOnInLowerCase) {
  auto bank = readBank();
  auto words = wordsOf(bank);
  const std::string lead = "True or false: ";
  for (const auto& q : bank.questions) {
    if (q.question.rfind(lead, 0) != 0) continue;
    std::string first;
    for (auto i = lead.size(); i < q.question.size() && std::isalpha(static_cast<unsigned char>(q.question[i])); ++i)
      first += q.question[i];
    if (first.empty() || !std::isupper(static_cast<unsigned char>(first[0]))) continue;
    std::string lower = first;
    lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
    EXPECT_FALSE(words.count(lower))
        << GetParam() << " Q" << q.number << ": \"" << first << "\" after \"True or false:\" is written \"" << lower
        << "\" elsewhere in the bank, so it takes lower case here too";
  }
}

// "3 472" and "3 : 6" are typed with no-break spaces, so that the page never
// wraps a number or a ratio across two lines.
TEST_P(BankCues, NumbersAndRatiosHoldTogether) {
  static const std::regex plainSpace(R"(\d :|\d\xC2\xA0: \d|\d \d)");
  auto bank = readBank();
  for (const auto& q : bank.questions) {
    std::vector<const std::string*> texts{&q.question};
    for (const auto& o : q.options) texts.push_back(&o);
    if (q.feedback) texts.push_back(&*q.feedback);
    for (const auto* t : texts) {
      std::smatch m;
      EXPECT_FALSE(std::regex_search(*t, m, plainSpace))
          << GetParam() << " Q" << q.number << ": a plain space in \"" << m.str() << "\" of \"" << *t << "\"";
    }
  }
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
