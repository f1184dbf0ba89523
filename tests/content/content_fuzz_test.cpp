// Feeds the content parser every truncation and thousands of random changes
// of a valid document: each must be refused with a reason or give a clip that
// builds and runs.
#include <random>

#include <gtest/gtest.h>

#include "content/content_module.h"
#include "content_samples.h"
#include "test_support.h"

namespace lumora {
namespace {

using nlohmann::json;

// Every input fed is counted as either refused or accepted, and the tests read these counts at the
// end. A crash on the way is the failure they chiefly look for.
class ContentFuzz : public ::testing::Test {
 protected:
  // Parses and, when accepted, shows the module for a few frames.
  void feed(const Bytes& bytes) {
    std::string why;
    auto clip = makeContentModule(bytes, why);
    if (!clip) {
      EXPECT_FALSE(why.empty()) << "a refusal always gives its reason";
      ++refused;
      return;
    }
    ++accepted;
    // Running a few frames exercises placing nodes and frame actions, not just parsing. The clip
    // is taken off again so that accepted ones do not pile up on the stage over thousands of
    // rounds.
    t->stage()->addChild(clip);
    clip->start();
    t->runFrames(3);
    t->stage()->removeChild(*clip);
  }

  testing::TestRuntime t;
  // A fixed seed repeats the same changes on every run, so a failure can be reproduced.
  std::mt19937 rng{20240611};
  int refused = 0, accepted = 0;
};

TEST_F(ContentFuzz, EveryTruncationIsRefused) {
  Bytes whole = testing::sampleBytes();
  // Starts with the empty input and stops one byte short of the whole.
  for (std::size_t n = 0; n < whole.size(); ++n) feed(Bytes(whole.begin(), whole.begin() + n));
  EXPECT_EQ(accepted, 0);
  // The uncut document must pass, which shows that the refusals came from the cuts.
  feed(whole);
  EXPECT_EQ(accepted, 1);
}

TEST_F(ContentFuzz, RandomByteChangesNeverCrash) {
  const Bytes whole = testing::sampleBytes();
  // Among these, 1e999 is too large for a double, 18446744073709551616 is one more than 64
  // unsigned bits hold, and the byte FF never occurs in UTF-8.
  const std::string tokens[] = {"{", "}", "[", "]", "\"", ",", ":", "-1", "0", "1e999", "-0.0", "null", "true",
                                "18446744073709551616", "\\u0000", "\xFF", "\"frames\":", "\"to\":\"intro\""};
  for (int i = 0; i < 4000; ++i) {
    Bytes b = whole;
    int edits = 1 + static_cast<int>(rng() % 4);
    // Erasing may empty the buffer, and the remainder by its size would then divide by zero.
    for (int e = 0; e < edits && !b.empty(); ++e) {
      std::size_t at = rng() % b.size();
      switch (rng() % 5) {
        case 0: b[at] = static_cast<std::uint8_t>(rng()); break;
        case 1: b.erase(b.begin() + static_cast<long>(at)); break;
        case 2: b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng())); break;
        case 3: {
          const auto& tok = tokens[rng() % std::size(tokens)];
          b.insert(b.begin() + static_cast<long>(at), tok.begin(), tok.end());
          break;
        }
        default: {  // copy a stretch of the document elsewhere
          std::size_t len = std::min<std::size_t>(rng() % 64, b.size() - at);
          // Copied out first, because a vector may not insert a range of its own elements.
          Bytes piece(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
          std::size_t to = rng() % b.size();
          b.insert(b.begin() + static_cast<long>(to), piece.begin(), piece.end());
        }
      }
    }
    feed(b);
  }
  EXPECT_GT(refused, 0);
}

// Replaces one value somewhere in the document tree by a value of any kind.
class TreeMutator {
 public:
  explicit TreeMutator(std::mt19937& rng) : rng_(rng) {}

  void mutate(json& root) {
    // Collected afresh on each call, as an assignment destroys the children of the value it
    // replaces. The root is in the list too, so it is never empty and the whole document may be
    // swapped.
    std::vector<json*> all;
    collect(root, all);
    json* target = all[rng_() % all.size()];
    *target = randomValue();
  }

 private:
  void collect(json& j, std::vector<json*>& out) {
    out.push_back(&j);
    // Without this test a number or string would recurse without end, since iterating a plain JSON
    // value yields that value itself.
    if (j.is_structured())
      for (auto& child : j) collect(child, out);
  }

  json randomValue() {
    switch (rng_() % 12) {
      case 0: return nullptr;
      case 1: return rng_() % 2 == 0;
      case 2: return static_cast<int>(rng_() % 20) - 5;
      case 3: return static_cast<std::int64_t>(rng_()) * 1000003;
      case 4: return 0.5;
      case 5: return "later";
      case 6: return "#00ff00";
      case 7: return json::array({1, 2});
      case 8: return json::object({{"type", "text"}, {"name", "x"}});
      case 9: return testing::SamplePngBase64;
      case 10: return std::string(5000, 'z');
      default: return json::array();
    }
  }

  std::mt19937& rng_;
};

TEST_F(ContentFuzz, RandomValuesInTheTreeAreRefusedOrShown) {
  TreeMutator mutator(rng);
  for (int i = 0; i < 4000; ++i) {
    json j = testing::sampleDocument();
    int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) mutator.mutate(j);
    // The dumped text is well-formed JSON, so refusals here come from the rules for content, not
    // from syntax.
    feed(testing::toBytes(j.dump()));
  }
  EXPECT_GT(refused, 0);
  EXPECT_GT(accepted, 0) << "some changes still make a valid document";
}

}  // namespace
}  // namespace lumora
