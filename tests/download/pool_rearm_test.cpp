// In every pool only the download of the list's last file re-arms the start
// button: the last feedback file ("Q55F" in Science term 2, "Q58F" in Social
// Studies term 2), never a question file with a higher number nor an earlier
// feedback file.
#include <gtest/gtest.h>

#include "download_fixture.h"

namespace lumora::testing {
namespace {

struct RearmCase {
  const char* pool;
  const char* missing;
  bool rearms;
};

class PoolRearm : public ServedDownload, public ::testing::WithParamInterface<RearmCase> {};

TEST_P(PoolRearm, OnlyTheLastFileOfTheListReArms) {
  const auto& c = GetParam();
  const SubjectTerm& term = *findSubjectTerm(c.pool);
  auto& server = startScripted(sampleServerTree());
  for (const auto& f : contentFileList(term)) {
    if (f.name() == c.missing) continue;
    ASSERT_TRUE(t->files().write(contentPath(FirstStorageRoot, term, f), servedBytes(sampleServerTree(), term, f)).empty());
  }
  auto exam = openStartScreen(term);
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(server.totalRequests(), 1);
  EXPECT_EQ(counted(*d), static_cast<int>(contentFileList(term).size()));
  EXPECT_EQ(d->startArmed(), c.rearms);
}

INSTANTIATE_TEST_SUITE_P(
    Pools, PoolRearm,
    ::testing::Values(RearmCase{"Math_02", "Q41F", true}, RearmCase{"Math_02", "Q43", false},
                      RearmCase{"Scienc_01", "Q60F", true}, RearmCase{"Scienc_01", "Q60", false},
                      RearmCase{"Scienc_02", "Q55F", true}, RearmCase{"Scienc_02", "Q60", false},
                      RearmCase{"Scienc_02", "Q54F", false}, RearmCase{"SocialStudies_01", "Q60F", true},
                      RearmCase{"SocialStudies_02", "Q58F", true}, RearmCase{"SocialStudies_02", "Q1F", false},
                      RearmCase{"SocialStudies_02", "Q60", false}),
    [](const ::testing::TestParamInfo<RearmCase>& p) { return std::string(p.param.pool) + "_" + p.param.missing; });

}  // namespace
}  // namespace lumora::testing
