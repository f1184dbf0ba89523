// The download run on an empty device against lumora-serve serving the sample
// pack: every file requested in one pass, per-file percentages, the progress
// count, the last file's re-arm, and files that pass the next check.
#include <gtest/gtest.h>

#include "download/downloader_controls.h"
#include "download_fixture.h"

namespace lumora::testing {
namespace {

class FirstRun : public ServedDownload, public ::testing::WithParamInterface<int> {
 protected:
  const SubjectTerm& term = allSubjectTerms()[static_cast<std::size_t>(GetParam())];
};

TEST_P(FirstRun, FetchesEveryFileAtOnceCountsEachAndPassesTheNextCheck) {
  startLumoraServe(sampleServerTree());
  const int files = static_cast<int>(contentFileList(term).size());
  ASSERT_EQ(files, GetParam() == 0 ? 39 : 47);
  auto exam = openStartScreen(term);
  auto d = exam->downloader();

  press(*d);
  EXPECT_FALSE(d->startArmed()) << "a press disarms bt";
  EXPECT_FALSE(d->lo1()->visible) << "nothing shows before the probe reports";
  ASSERT_TRUE(tickUntil([&] { return d->run().requestsStarted() > 0; }));
  EXPECT_EQ(d->run().requestsStarted(), files) << "one pass requests every missing file";
  EXPECT_EQ(d->run().requestsRunning(), files) << "all of them at once, none waiting for another";
  EXPECT_TRUE(d->lo1()->visible);
  EXPECT_TRUE(d->lo1()->isPlaying());
  EXPECT_GE(d->lo1()->currentFrame(), 2);
  EXPECT_TRUE(d->prog()->visible);
  EXPECT_FALSE(d->ww()->visible);
  EXPECT_EQ(counted(*d), 0);

  ASSERT_TRUE(t->settle());
  for (const auto& s : d->slots()) {
    SCOPED_TRACE(s.file.name());
    EXPECT_EQ(fieldText(*d, s), "100%");
    auto bytes = onDevice(term, s.file);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(*bytes, servedBytes(tree, term, s.file));
  }
  EXPECT_EQ(counted(*d), files);
  EXPECT_DOUBLE_EQ(dynamic_cast<ProgressClip&>(*d->prog()).filledShare(), 1.0);
  EXPECT_TRUE(d->startArmed()) << "the last file completed at 100%";
  EXPECT_EQ(exam->currentFrame(), 1) << "the run itself never moves the exam on";
  EXPECT_TRUE(nextCheckPasses(term));
}

INSTANTIATE_TEST_SUITE_P(Mathematics, FirstRun, ::testing::Values(0, 1),
                         [](const auto& p) { return p.param == 0 ? "Term1" : "Term2"; });

using Replay = ServedDownload;

// The replay clip on prog's last frame plays the downloader again from its
// frame 1 once its 61 frames have run: the check passes and the exam begins.
TEST_F(Replay, OnceEveryFileIsCountedTheCheckRunsAgainAndTheExamBegins) {
  startLumoraServe(sampleServerTree());
  auto exam = openStartScreen(mathsTerm1());
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  ASSERT_EQ(counted(*d), 39);
  t->runFrames(55);
  EXPECT_EQ(exam->currentFrame(), 1);
  EXPECT_EQ(exam->answerScreenEntries, 0);
  t->runFrames(10);
  EXPECT_EQ(exam->currentFrame(), 2);
  EXPECT_EQ(exam->answerScreenEntries, 1);
}

TEST_F(Replay, AFailedCheckAfterTheReplaySetsUpTheStartScreenAgain) {
  auto own = ownTree(mathsTerm1());
  const Bytes other{'n', 'o', 't', ' ', 'Q', '3'};
  writeFileAtomic(servedFile(own, mathsTerm1(), fileNamed(mathsTerm1(), "Q3")), other);
  startLumoraServe(own);
  auto exam = openStartScreen(mathsTerm1());
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  ASSERT_EQ(counted(*d), 39) << "wrong bytes complete at 100% and count";
  t->runFrames(65);
  EXPECT_EQ(exam->currentFrame(), 1) << "Q3 does not match its digest";
  EXPECT_EQ(d->currentFrame(), 3);
  EXPECT_TRUE(d->startArmed());
  EXPECT_FALSE(d->lo1()->visible);
  EXPECT_FALSE(d->prog()->visible);
  // The next press asks for Q3 alone: every other file is present now.
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(d->run().fileByMember("urlLoaderg3")->requested, 2);
  EXPECT_EQ(d->run().requestsStarted(), 39 + 1);
}

TEST_F(ServedDownload, TheLastFileCanReArmBtWhileOtherDownloadsAreUnderWay) {
  auto& server = startScripted(sampleServerTree());
  server.replyToOthers(Reply::Late);
  server.reply("Q30F.lcm", Reply::Whole);
  auto exam = openStartScreen(mathsTerm1());
  auto d = exam->downloader();
  press(*d);
  // Q30F waits for a connection behind the late files: a few rounds of the pause.
  ASSERT_TRUE(tickUntil([&] { return d->startArmed(); }, 30000));
  EXPECT_GT(d->run().requestsRunning(), 0);
  EXPECT_EQ(fieldText(*d, slotOf(*d, "Q30F")), "100%");
  // The late files run a few at a time over the host's connections; Q30F,
  // asked for last, is counted while the last of them are still under way.
  EXPECT_GE(counted(*d), 1);
  EXPECT_LT(counted(*d), 39);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(counted(*d), 39);
}

// Ending the exam module's scope (leaving the term) ends its downloads: nothing
// more is reported or written.
TEST_F(ServedDownload, LeavingTheTermEndsTheDownloadsUnderWay) {
  auto& server = startScripted(sampleServerTree());
  server.replyToOthers(Reply::Late);
  auto exam = openStartScreen(mathsTerm1());
  press(*exam->downloader());
  ASSERT_TRUE(tickUntil([&] { return exam->downloader()->run().requestsStarted() > 0; }));
  t->stage()->removeChild(*exam);
  exam.reset();
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_TRUE(t->settle());
  t->runFrames(3);
  for (const auto& f : contentFileList(mathsTerm1())) EXPECT_FALSE(onDevice(mathsTerm1(), f).has_value()) << f.name();
}

}  // namespace
}  // namespace lumora::testing
