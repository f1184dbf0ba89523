/*
 * Checks the fixed data of the six pools and the names, paths and ids derived from it. Each pool
 * is looked up by its server folder, and its generated file list is compared with a table of
 * expected values. In that list the questions come first in ascending order and the feedback files
 * follow. The other tests cover the feedback sets, the naming of single files, the device and
 * server paths, and the parsing of question ids.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/content_files.h"

namespace lumora {
namespace {

// One row per pool. The file count is the pool size plus the number of feedback files, so Math_01
// has 34 + 5 = 39.
struct PoolCase {
  const char* serverFolder;
  const char* termFrame;
  const char* termMenu;
  const char* deviceFolder;
  int poolSize;
  std::size_t files;
  const char* lastFile;
  // The file directly after the last question, so it is the lowest feedback question of the pool.
  const char* firstFeedback;
};

const PoolCase pools[] = {
    {"Math_01", "MathT1", "Mathematics", "Math/Term01", 34, 39, "Q30F", "Q24F"},
    {"Math_02", "MathT2", "Mathematics", "Math/Term02", 43, 47, "Q41F", "Q31F"},
    {"Scienc_01", "SciencT1", "Scienc", "Scienc/Term01", 60, 73, "Q60F", "Q35F"},
    {"Scienc_02", "SciencT2", "Scienc", "Scienc/Term02", 60, 78, "Q55F", "Q26F"},
    {"SocialStudies_01", "SocialStudiesT1", "SocialStudies", "SocialStudies/Term01", 60, 73, "Q60F", "Q31F"},
    {"SocialStudies_02", "SocialStudiesT2", "SocialStudies", "SocialStudies/Term02", 60, 73, "Q58F", "Q1F"},
};

TEST(PoolLists, CodesCountsAndLastFilesOfEveryPool) {
  for (const auto& c : pools) {
    SCOPED_TRACE(c.serverFolder);
    const SubjectTerm* t = findSubjectTerm(c.serverFolder);
    // ASSERT, because the lines below dereference the term. A failure here ends the whole test, so
    // the later pools are not checked.
    ASSERT_NE(t, nullptr);
    // Three spellings must lead to the same object: the server folder, the frame name, and the
    // server folder behind "Ext/". The pointers are compared, so an equal copy would fail.
    EXPECT_EQ(findSubjectTerm(c.termFrame), t);
    EXPECT_EQ(findSubjectTerm(std::string("Ext/") + c.serverFolder), t);
    EXPECT_STREQ(t->termMenuLabel, c.termMenu);
    EXPECT_STREQ(t->deviceFolder, c.deviceFolder);
    EXPECT_EQ(t->poolSize, c.poolSize);
    EXPECT_EQ(t->examModulePath(), std::string("Ext/") + c.serverFolder + "/random");
    auto files = contentFileList(*t);
    // The size must hold before back() and the index by pool size are used.
    ASSERT_EQ(files.size(), c.files);
    EXPECT_EQ(files.back().name(), c.lastFile);
    // Indexes start at 0, so index poolSize is the first entry after the questions: files[34] of
    // Math_01 is Q24F.
    EXPECT_EQ(files[static_cast<std::size_t>(c.poolSize)].name(), c.firstFeedback);
    std::set<std::string> names, suffixes;
    for (std::size_t i = 0; i < files.size(); ++i) {
      names.insert(files[i].name());
      suffixes.insert(files[i].suffix());
      if (i < static_cast<std::size_t>(c.poolSize)) {
        EXPECT_EQ(files[i].name(), "Q" + std::to_string(i + 1));
      }
    }
    EXPECT_EQ(names.size(), files.size()) << "no file occurs twice";
    EXPECT_EQ(suffixes.size(), files.size()) << "no two files share a suffix";
  }
}

TEST(PoolLists, FeedbackSetsAreAscendingAndInThePool) {
  // In the order of allSubjectTerms(), which must match the order of the pools table above.
  const std::size_t sizes[] = {5, 4, 13, 18, 13, 13};
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& t = allSubjectTerms()[i];
    EXPECT_EQ(t.feedbackSet.size(), sizes[i]) << t.serverFolder;
    for (std::size_t k = 0; k < t.feedbackSet.size(); ++k) {
      EXPECT_GE(t.feedbackSet[k], 1);
      EXPECT_LE(t.feedbackSet[k], t.poolSize);
      // Strictly ascending, which also rules out duplicates. The first entry has no predecessor to
      // compare with.
      if (k) {
        EXPECT_LT(t.feedbackSet[k - 1], t.feedbackSet[k]);
      }
    }
  }
}

TEST(PoolLists, SuffixesIdsAndNames) {
  struct Case { int n; bool feedback; const char* name; const char* id; const char* suffix; };
  // The suffix does not follow one pattern: question 2 gives "2", question 3 gives "g3", and a
  // feedback file takes the "g" form even for a low number, as in "g2F".
  for (auto c : {Case{1, false, "Q1", "1", ""}, Case{2, false, "Q2", "2", "2"}, Case{3, false, "Q3", "3", "g3"},
                 Case{60, false, "Q60", "60", "g60"}, Case{1, true, "Q1F", "1F", "g1F"},
                 Case{2, true, "Q2F", "2F", "g2F"}, Case{55, true, "Q55F", "55F", "g55F"}}) {
    ContentFile f{c.n, c.feedback};
    EXPECT_EQ(f.name(), c.name);
    EXPECT_EQ(f.id(), c.id);
    EXPECT_EQ(f.suffix(), c.suffix);
    EXPECT_EQ(f.fileName(), std::string(c.name) + ".lcm");
  }
}

TEST(PoolLists, PathsAndAddresses) {
  const auto& math1 = *findSubjectTerm("Math_01");
  const auto& sci1 = *findSubjectTerm("Scienc_01");
  EXPECT_EQ(contentPath(FirstStorageRoot, math1, {1, false}), "/storage/emulated/0/Kova/Lumora/Math/Term01/Q1.lcm");
  EXPECT_EQ(contentPath(SecondStorageRoot, sci1, {35, true}), "/storage/sdcard0/Kova/Lumora/Scienc/Term01/Q35F.lcm");
  EXPECT_EQ(contentRelativePath(math1, {30, true}), "Kova/Lumora/Math/Term01/Q30F.lcm");
  EXPECT_EQ(contentAddress("https://h:1", math1, {30, true}), "https://h:1/Lumora/Math_01/Q30F.lcm");
}

TEST(QuestionIds, ParseOnlyQuestionsOfThePool) {
  EXPECT_EQ(questionId(7), "Q7");
  EXPECT_EQ(parseQuestionId("Q7", 34), 7);
  EXPECT_EQ(parseQuestionId("Q34", 34), 34);
  // 0 means "no question". Refused are numbers outside 1 to 34, a leading zero, a missing or
  // lower-case Q, a sign, and trailing characters such as the F of a feedback file.
  for (const char* bad : {"Q35", "Q0", "Q07", "7", "Q", "Q1F", "q1", "Q-1", "Q1000"})
    EXPECT_EQ(parseQuestionId(bad, 34), 0) << bad;
}

}  // namespace
}  // namespace lumora
