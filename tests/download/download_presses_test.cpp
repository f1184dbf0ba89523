// Presses on a device that already holds some of the files: what each pass
// counts and what it requests, counted by the server.
#include <gtest/gtest.h>

#include "device_content.h"
#include "download_fixture.h"

namespace lumora::testing {
namespace {

const SubjectTerm& term = mathsTerm1();

void putSample(TestRuntime& t, const char* root, const ContentFile& f, const Bytes& bytes) {
  ASSERT_TRUE(t->files().write(contentPath(root, term, f), bytes).empty());
}
void putSample(TestRuntime& t, const char* root, const ContentFile& f) {
  putSample(t, root, f, servedBytes(sampleServerTree(), term, f));
}

// Each press makes one pass, however many presses came before: a present
// file counts once per press and a missing file is requested once per press.
TEST_F(ServedDownload, EachPressAfterAReArmMakesExactlyOnePass) {
  auto& server = startScripted(sampleServerTree());
  const auto files = contentFileList(term);
  // Q1 to Q10 are on the device; the server has none of the others but the last.
  for (const auto& f : files) {
    if (!f.feedback && f.question <= 10)
      putSample(t, FirstStorageRoot, f);
    else if (f.name() != "Q30F")
      server.reply(f.fileName(), Reply::NotFound);
  }
  auto exam = openStartScreen(term);
  auto d = exam->downloader();

  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(counted(*d), 10 + 1) << "ten present, and the last file fetched at 100%";
  EXPECT_TRUE(d->startArmed());
  EXPECT_EQ(server.requests("Q11.lcm"), 1);
  EXPECT_EQ(server.requests("Q30F.lcm"), 1);
  EXPECT_EQ(server.totalRequests(), 29);

  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(counted(*d), 11 + 11) << "one pass: the eleven present files once each";
  EXPECT_EQ(server.requests("Q11.lcm"), 2) << "a missing file is requested once more, not twice";
  EXPECT_EQ(server.requests("Q28F.lcm"), 2);
  EXPECT_EQ(server.requests("Q30F.lcm"), 1) << "present now";
  EXPECT_EQ(server.totalRequests(), 29 + 28);
  EXPECT_FALSE(d->startArmed()) << "the last file was present: nothing re-arms bt";

  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(counted(*d), 22);
  EXPECT_EQ(server.totalRequests(), 57);
}

// Either root serves a file: a copy at the second root that matches counts,
// however the first root's copy looks, and is not requested.
TEST_F(ServedDownload, AFilePresentUnderTheSecondRootIsNotRequested) {
  auto& server = startScripted(sampleServerTree());
  putSample(t, SecondStorageRoot, fileNamed(term, "Q9"));
  putSample(t, FirstStorageRoot, fileNamed(term, "Q12"), Bytes{'o', 'l', 'd'});
  putSample(t, SecondStorageRoot, fileNamed(term, "Q12"));
  auto exam = openStartScreen(term);
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(server.requests("Q9.lcm"), 0);
  EXPECT_EQ(server.requests("Q12.lcm"), 0);
  EXPECT_EQ(server.requests("Q8.lcm"), 1);
  EXPECT_EQ(server.totalRequests(), 37);
  EXPECT_EQ(counted(*d), 39);
  EXPECT_EQ(fieldText(*d, slotOf(*d, "Q9")), "Q9") << "no request, no progress";
  EXPECT_EQ(*onDevice(term, fileNamed(term, "Q12")), (Bytes{'o', 'l', 'd'})) << "nothing was fetched for it";
  EXPECT_TRUE(d->startArmed());
}

// A list split between the roots fails the check, yet a press counts every
// file and requests none; the last file was present, so bt stays inert.
TEST_F(ServedDownload, AListSplitBetweenTheRootsIsCountedWholeWithoutARequest) {
  auto& server = startScripted(sampleServerTree());
  for (const auto& f : contentFileList(term)) putSample(t, f.feedback ? SecondStorageRoot : FirstStorageRoot, f);
  auto exam = openStartScreen(term);
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(counted(*d), 39);
  EXPECT_EQ(server.totalRequests(), 0);
  EXPECT_EQ(d->run().requestsStarted(), 0);
  EXPECT_FALSE(d->startArmed());
}

// Only the last file missing: it re-arms bt, then takes the pass's 39th step.
TEST_F(ServedDownload, OnlyTheLastFileMissingReArmsAndTakesTheLastStep) {
  auto& server = startScripted(sampleServerTree());
  for (const auto& f : contentFileList(term))
    if (f.name() != "Q30F") putSample(t, FirstStorageRoot, f);
  auto exam = openStartScreen(term);
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(server.totalRequests(), 1);
  EXPECT_EQ(counted(*d), 39);
  EXPECT_TRUE(d->startArmed());
  EXPECT_EQ(d->run().fileByMember("complete_handlerg30F"), d->run().fileByMember("urlLoaderg30F"));
  EXPECT_TRUE(d->run().fileByMember("urlLoaderg30F")->last);
}

}  // namespace
}  // namespace lumora::testing
