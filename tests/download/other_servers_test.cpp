// The download run against HTTP/1.1 servers that are not ours: one that
// resets one connection attempt while its other connections serve, and ones
// that code every reply whatever the request asks, one of them wrongly. On an
// empty device.
#include <gtest/gtest.h>

#include <string>

#include "download_fixture.h"
#include "test_servers.h"

namespace lumora::testing {
namespace {

const SubjectTerm& largest() { return *findSubjectTerm("Scienc_02"); }

class OtherServers : public ServedDownload {
 protected:
  // Opens the term's start screen, presses bt and runs until the run is over.
  std::shared_ptr<ExamStandIn> runOnce(const SubjectTerm& term) {
    auto exam = openStartScreen(term);
    press(*exam->downloader());
    EXPECT_TRUE(t->settle());
    EXPECT_EQ(exam->downloader()->run().requestsStarted(), static_cast<int>(contentFileList(term).size()));
    EXPECT_EQ(exam->downloader()->run().requestsRunning(), 0);
    return exam;
  }
  bool arrived(const SubjectTerm& term, const ContentFileSlot& s) {
    auto bytes = onDevice(term, s.file);
    return bytes && *bytes == servedBytes(tree, term, s.file);
  }
};

TEST_F(OtherServers, AResetConnectionAttemptFailsOnlyTheFileThatMadeIt) {
  ScriptedContentServer& server = startScripted(sampleServerTree());
  // The first connection tells the client that the host does not multiplex;
  // the second is the first of those opened beside it.
  ResettingRelay relay(server.port(), 2);
  t->setSetting(settings::ContentServerBase, "https://127.0.0.1:" + std::to_string(relay.port()));
  auto exam = runOnce(largest());
  auto d = exam->downloader();
  ASSERT_GE(relay.accepted(), 2) << "the attempt to reset was made";

  int arrivedCount = 0;
  for (const auto& s : d->slots()) {
    SCOPED_TRACE(s.file.name());
    if (arrived(largest(), s)) {
      ++arrivedCount;
      EXPECT_EQ(fieldText(*d, s), "100%");
      continue;
    }
    EXPECT_FALSE(onDevice(largest(), s.file).has_value()) << "nothing is written for the failed file";
    EXPECT_EQ(fieldText(*d, s), s.file.name()) << "its field keeps its first text";
  }
  EXPECT_EQ(arrivedCount, 77) << "of 78";
  EXPECT_EQ(counted(*d), arrivedCount);
  EXPECT_EQ(server.totalRequests(), 77) << "the failed file is not asked for again by itself";
  ASSERT_EQ(t.diags.size(), 1u) << t.diags.back();
  EXPECT_EQ(t.diags[0].find(" more to "), std::string::npos) << "one GET failed: " << t.diags[0];
}

// Every reply coded, the coded length announced: the decoded bytes are what
// is bounded, shown, written and checked.
class EveryReplyCoded : public OtherServers, public ::testing::WithParamInterface<Reply> {};

TEST_P(EveryReplyCoded, EveryFileArrivesWithItsOwnBytes) {
  startScripted(sampleServerTree()).replyToOthers(GetParam());
  auto exam = runOnce(largest());
  auto d = exam->downloader();
  int arrivedCount = 0;
  for (const auto& s : d->slots()) {
    SCOPED_TRACE(s.file.name());
    arrivedCount += arrived(largest(), s) ? 1 : 0;
    EXPECT_EQ(fieldText(*d, s), "100%");
  }
  EXPECT_EQ(arrivedCount, 78) << "of 78";
  EXPECT_EQ(counted(*d), 78);
  EXPECT_TRUE(d->startArmed());
  EXPECT_TRUE(t.diags.empty()) << t.diags.front();
  EXPECT_TRUE(nextCheckPasses(largest()));
}

INSTANTIATE_TEST_SUITE_P(DownloadRun, EveryReplyCoded, ::testing::Values(Reply::Gzip, Reply::Deflate),
                         [](const auto& p) { return p.param == Reply::Gzip ? std::string("Gzip") : std::string("Deflate"); });

// Q8 coded and wrong only in its trailer's CRC, every other file coded and
// right: all of Q8's bytes arrive before the decoder's last check fails, yet
// its field stays short of "100%", and it counts and writes nothing.
TEST_F(OtherServers, ACodedFileWrongOnlyAtItsEndNeverReadsWhole) {
  const SubjectTerm& term = mathsTerm1();
  ScriptedContentServer& server = startScripted(sampleServerTree());
  server.replyToOthers(Reply::Gzip);
  server.reply("Q8.lcm", Reply::GzipBadCheck);
  auto exam = runOnce(term);
  auto d = exam->downloader();
  for (const auto& s : d->slots()) {
    SCOPED_TRACE(s.file.name());
    if (s.file.name() == "Q8") continue;
    EXPECT_TRUE(arrived(term, s));
    EXPECT_EQ(fieldText(*d, s), "100%");
  }
  const ContentFileSlot& q8 = slotOf(*d, "Q8");
  const std::string shown = fieldText(*d, q8);
  EXPECT_TRUE(shown.ends_with("%") && shown != "100%") << "its last percentage, short of whole: " << shown;
  EXPECT_FALSE(onDevice(term, q8.file).has_value()) << "nothing is written";
  EXPECT_EQ(counted(*d), 38);
  EXPECT_TRUE(d->startArmed());
  ASSERT_EQ(t.diags.size(), 1u) << t.diags.back();
  EXPECT_NE(t.diags[0].find("Q8.lcm failed: "), std::string::npos) << t.diags[0];
  EXPECT_NE(t.diags[0].find("\"gzip\""), std::string::npos) << t.diags[0];
  EXPECT_FALSE(nextCheckPasses(term));
}

// One file in a coding that cannot stand: it fails with a line that says why,
// keeps its field's text, and the others arrive.
struct RefusedCoding {
  const char* name;
  Reply reply;
  const char* said;
};

class RefusedCodings : public OtherServers, public ::testing::WithParamInterface<RefusedCoding> {};

TEST_P(RefusedCodings, FailTheirFileAlone) {
  const SubjectTerm& term = mathsTerm1();
  startScripted(sampleServerTree()).reply("Q12.lcm", GetParam().reply);
  auto exam = runOnce(term);
  auto d = exam->downloader();
  for (const auto& s : d->slots()) {
    SCOPED_TRACE(s.file.name());
    if (s.file.name() != "Q12") {
      EXPECT_TRUE(arrived(term, s));
      continue;
    }
    EXPECT_FALSE(onDevice(term, s.file).has_value());
    EXPECT_NE(fieldText(*d, s), "100%");
  }
  EXPECT_EQ(counted(*d), 38);
  EXPECT_TRUE(d->startArmed());
  ASSERT_EQ(t.diags.size(), 1u) << t.diags.back();
  EXPECT_NE(t.diags[0].find("Q12.lcm failed: "), std::string::npos) << t.diags[0];
  EXPECT_NE(t.diags[0].find(GetParam().said), std::string::npos) << t.diags[0];
}

const RefusedCoding kRefused[] = {
    // A few hundred coded bytes that decode past the file's length in the manifest.
    {"DecodesPastItsLength", Reply::GzipPastItsLength, "cap of"},
    {"CodingTheClientCannotDecode", Reply::UnknownCoding, "\"compress\""},
};

INSTANTIATE_TEST_SUITE_P(DownloadRun, RefusedCodings, ::testing::ValuesIn(kRefused),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumora::testing
