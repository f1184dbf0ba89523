// The loader tables of the six pools and the registration of every question module.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "common/content_files.h"
#include "platform/module_loader.h"
#include "pools/loader_table.h"
#include "pools/page_table.h"
#include "question/question_module.h"

namespace lumora {
namespace {

// The expected sizes of one pool's loader table. Each question has one loader for its content, so
// loaders is the pool size plus feedbackLoaders: 60 + 18 = 78 for Scienc_02.
struct PoolCounts {
  const char* pool;
  std::size_t loaders;
  std::size_t feedbackLoaders;
};

class PerPool : public ::testing::TestWithParam<PoolCounts> {};

// Shows that loaders and content files match one to one. Equal sizes, one reader per file and
// membership in the list together leave no file unread and none read twice.
TEST_P(PerPool, TheLoadersReadExactlyTheContentFileList) {
  const auto& c = GetParam();
  const SubjectTerm& term = *findSubjectTerm(c.pool);
  auto table = loaderTable(term);
  EXPECT_EQ(table.size(), c.loaders);

  std::map<std::string, int> readers;  // file name -> loaders reading it
  std::size_t feedback = 0;
  for (const auto& row : table) {
    ++readers[row.file.name()];
    EXPECT_EQ(row.file.question, row.question) << "a loader reads a file of its own question";
    // The file kind and the role must agree in both directions, so a question loader with a
    // feedback file fails as well.
    EXPECT_EQ(row.file.feedback, row.role == LoaderRole::FeedbackContent);
    if (row.role == LoaderRole::FeedbackContent) {
      ++feedback;
      EXPECT_TRUE(term.hasFeedback(row.question));
      EXPECT_EQ(pageRow(term, row.question).layout, LongFeedbackLayout) << "only long feedback parts hold one";
    }
  }
  EXPECT_EQ(feedback, c.feedbackLoaders);
  // A set, so that a name occurring twice in the list would make it smaller than the table and
  // fail the size check.
  std::set<std::string> listed;
  for (const auto& f : contentFileList(term)) listed.insert(f.name());
  EXPECT_EQ(listed.size(), table.size());
  for (const auto& [name, count] : readers) {
    EXPECT_EQ(count, 1) << name << " is read by one loader";
    EXPECT_TRUE(listed.count(name)) << name << " is in the pool's list";
  }
  for (int n = 1; n <= term.poolSize; ++n) {
    auto mine = loadersOf(term, n);
    ASSERT_FALSE(mine.empty());
    // The question loader comes first. The Lookup rows below rely on the same order, with
    // "Q26.lcm" before "Q26F.lcm".
    EXPECT_EQ(mine.front().role, LoaderRole::QuestionContent);
    EXPECT_EQ(mine.size(), term.hasFeedback(n) ? 2u : 1u);
  }
  // Numbers just outside 1 to poolSize give an empty result rather than an error.
  EXPECT_TRUE(loadersOf(term, 0).empty());
  EXPECT_TRUE(loadersOf(term, term.poolSize + 1).empty());
}

INSTANTIATE_TEST_SUITE_P(Pools, PerPool,
                         ::testing::Values(PoolCounts{"Math_01", 39, 5}, PoolCounts{"Math_02", 47, 4},
                                           PoolCounts{"Scienc_01", 73, 13}, PoolCounts{"Scienc_02", 78, 18},
                                           PoolCounts{"SocialStudies_01", 73, 13},
                                           PoolCounts{"SocialStudies_02", 73, 13}));

struct Lookup {
  const char* pool;
  int question;
  // Expected file names in loader order. The comparison is between vectors, so the order counts.
  std::vector<std::string> files;
};

class Lookups : public ::testing::TestWithParam<Lookup> {};

// Spot checks written out by hand, independent of hasFeedback(), which the test above uses on both
// a question and its loaders. Neighbours such as 31 and 32 of Math_02 show where feedback files
// begin or end.
TEST_P(Lookups, ByPoolAndQuestion) {
  const auto& c = GetParam();
  std::vector<std::string> files;
  for (const auto& row : loadersOf(*findSubjectTerm(c.pool), c.question)) files.push_back(row.file.fileName());
  EXPECT_EQ(files, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Lookups,
    ::testing::Values(Lookup{"Math_01", 27, {"Q27.lcm"}}, Lookup{"Math_01", 26, {"Q26.lcm", "Q26F.lcm"}},
                      Lookup{"Math_02", 31, {"Q31.lcm", "Q31F.lcm"}}, Lookup{"Math_02", 32, {"Q32.lcm"}},
                      Lookup{"Math_02", 9, {"Q9.lcm"}}, Lookup{"Math_02", 10, {"Q10.lcm"}},
                      Lookup{"Scienc_01", 24, {"Q24.lcm"}}, Lookup{"Scienc_01", 36, {"Q36.lcm"}},
                      Lookup{"Scienc_01", 60, {"Q60.lcm", "Q60F.lcm"}}, Lookup{"Scienc_02", 55, {"Q55.lcm", "Q55F.lcm"}},
                      Lookup{"Scienc_02", 56, {"Q56.lcm"}}, Lookup{"SocialStudies_02", 1, {"Q1.lcm", "Q1F.lcm"}},
                      Lookup{"SocialStudies_02", 4, {"Q4.lcm"}}, Lookup{"SocialStudies_01", 60, {"Q60.lcm", "Q60F.lcm"}}));

TEST(LoaderOf, FindsTheLoaderOfARole) {
  const SubjectTerm& math = *findSubjectTerm("Math_01");
  EXPECT_EQ(loaderOf(math, 28, LoaderRole::FeedbackContent)->file.name(), "Q28F");
  // Question 29 lies between two questions with feedback files, 28 and 30, but has none itself.
  // The result is then empty, so callers have to test it before they dereference it.
  EXPECT_FALSE(loaderOf(math, 29, LoaderRole::FeedbackContent));
  EXPECT_EQ(loaderOf(math, 29, LoaderRole::QuestionContent)->file.name(), "Q29");
}

TEST(Registration, EveryQuestionModuleOfEveryPoolAndNothingElse) {
  ModuleRegistry registry;
  registerQuestionModules(registry);
  std::size_t expected = 0;
  for (const auto& term : allSubjectTerms()) {
    expected += static_cast<std::size_t>(term.poolSize);
    EXPECT_TRUE(registry.has(term.questionModulePath(1)));
    EXPECT_TRUE(registry.has(term.questionModulePath(term.poolSize)));
    // One past the last question and question 0 must both be unknown, which catches a loop that
    // starts or ends one step off.
    EXPECT_FALSE(registry.has(term.questionModulePath(term.poolSize + 1)));
    EXPECT_FALSE(registry.has(term.questionModulePath(0)));
  }
  // The total closes the gap left by the spot checks: any further module would raise the size
  // above the sum 34 + 43 + 4 * 60 = 317.
  EXPECT_EQ(registry.size(), expected);
  EXPECT_EQ(expected, 317u);
  EXPECT_TRUE(registry.has("Ext/Math_01/questions/Q17"));
}

}  // namespace
}  // namespace lumora
