#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "device_content.h"
#include "download/download_run.h"
#include "download/downloader_controls.h"
#include "exam_stand_in.h"

namespace lumora {
namespace {

using testing::DeviceContent;

// Relies on the order of allSubjectTerms(); the table's other-term case takes index 1 from the
// same list.
const SubjectTerm& mathsTerm1() { return allSubjectTerms()[0]; }

// t is declared before content because content is constructed from it.
class StartupCheck : public ::testing::Test {
 protected:
  testing::TestRuntime t;
  DeviceContent content{t};
  const SubjectTerm& term = mathsTerm1();
};

// One device state: arrange plants the files on a fresh device, and movesOn says whether the check
// should take the exam to frame 2.
struct CheckCase {
  const char* what;
  std::function<void(DeviceContent&, const SubjectTerm&)> arrange;
  bool movesOn;
};

bool isFeedback(const ContentFile& f) { return f.feedback; }
// A question number alone is ambiguous, since the feedback file carries it too; Q7's feedback file
// therefore stays in place when this filter leaves Q7 out.
bool isQ7(const ContentFile& f) { return !f.feedback && f.question == 7; }

// The rule behind the expected values: a single root must hold every file of the term, each
// matching its digest. Files under the two roots are not added together, and a fault under one
// root does not spoil a complete list under the other.
const CheckCase kCases[] = {
    {"every file under the first root", [](DeviceContent& c, const SubjectTerm& p) { c.putAll(FirstStorageRoot, p); }, true},
    {"every file under the second root", [](DeviceContent& c, const SubjectTerm& p) { c.putAll(SecondStorageRoot, p); }, true},
    {"one file missing under the first root, the whole list under the second",
     [](DeviceContent& c, const SubjectTerm& p) {
       // The filter returns true for the files to plant, so this plants all but Q7.
       c.putAll(FirstStorageRoot, p, [](const ContentFile& f) { return !isQ7(f); });
       c.putAll(SecondStorageRoot, p);
     },
     true},
    {"the list split between the roots",
     [](DeviceContent& c, const SubjectTerm& p) {
       // Every file exists somewhere, yet each root lacks part of the list.
       c.putAll(FirstStorageRoot, p, [](const ContentFile& f) { return !isFeedback(f); });
       c.putAll(SecondStorageRoot, p, isFeedback);
     },
     false},
    {"one file whose bytes differ from its digest",
     [](DeviceContent& c, const SubjectTerm& p) {
       // Q7 is left out first and then planted with two bytes of its own, so the device holds no
       // good copy of it.
       c.putAll(FirstStorageRoot, p, [](const ContentFile& f) { return !isQ7(f); });
       c.put(FirstStorageRoot, p, ContentFile{7, false}, Bytes{'x', 'y'});
     },
     false},
    {"one empty file",
     [](DeviceContent& c, const SubjectTerm& p) {
       // True for everything but the feedback of question 30: {30, false} and {29, true} are
       // planted, {30, true} is not.
       c.putAll(FirstStorageRoot, p, [](const ContentFile& f) { return !f.feedback || f.question != 30; });
       c.put(FirstStorageRoot, p, ContentFile{30, true}, Bytes{});
     },
     false},
    {"a FIFO at Q5 under the first root",
     [](DeviceContent& c, const SubjectTerm& p) {
       // Opening a FIFO to read normally blocks until a writer appears, so a check that opened
       // whatever it found could hang here instead of failing.
       c.putAll(FirstStorageRoot, p, [](const ContentFile& f) { return f.feedback || f.question != 5; });
       c.putFifo(FirstStorageRoot, p, ContentFile{5, false});
     },
     false},
    {"a FIFO at Q5 under the first root, the whole list under the second",
     [](DeviceContent& c, const SubjectTerm& p) {
       c.putFifo(FirstStorageRoot, p, ContentFile{5, false});
       c.putAll(SecondStorageRoot, p);
     },
     true},
    {"the other term's files only",
     [](DeviceContent& c, const SubjectTerm&) { c.putAll(FirstStorageRoot, allSubjectTerms()[1]); }, false},
    {"nothing on the device", [](DeviceContent&, const SubjectTerm&) {}, false},
};

// Each case gets its own runtime and device, so no files or frame state carry over. The first tick
// must decide the outcome; the three further frames show that the answer screen is not entered a
// second time.
TEST(StartupCheckCases, MovesTheExamOnOnlyWithTheWholeListUnderOneRoot) {
  const SubjectTerm& term = mathsTerm1();
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    testing::TestRuntime rt;
    DeviceContent device(rt);
    c.arrange(device, term);
    auto exam = testing::showStandIn(rt, term);
    EXPECT_EQ(exam->currentFrame(), 1) << "no check before the first frame tick";
    rt->tick();
    EXPECT_EQ(exam->currentFrame(), c.movesOn ? 2 : 1);
    EXPECT_EQ(exam->answerScreenEntries, c.movesOn ? 1 : 0);
    rt->runFrames(3);
    EXPECT_EQ(exam->answerScreenEntries, c.movesOn ? 1 : 0) << "the check runs once";
  }
}

TEST_F(StartupCheck, AFailedCheckSetsUpTheStartScreen) {
  // Only the question files are planted, so the check fails on an incomplete list rather than an
  // empty device.
  content.putAll(FirstStorageRoot, term, [](const ContentFile& f) { return !f.feedback; });
  auto exam = testing::showStandIn(t, term);
  auto d = exam->downloader();
  EXPECT_FALSE(d->startArmed()) << "frame 1: bt not armed yet";
  t->tick();
  EXPECT_EQ(d->currentFrame(), 2);
  EXPECT_FALSE(d->startArmed()) << "frame 2: bt not armed yet";
  // Read between the two ticks, so that only a stop made on the way to frame 3 can raise the
  // count.
  int stopsBefore = t->sound().stopAllCount();
  t->tick();
  EXPECT_EQ(d->currentFrame(), 3);
  EXPECT_TRUE(d->startArmed());
  EXPECT_GT(t->sound().stopAllCount(), stopsBefore);
  EXPECT_FALSE(d->lo1()->visible);
  EXPECT_FALSE(d->ww()->visible);
  EXPECT_FALSE(d->prog()->visible);
  EXPECT_TRUE(d->bt()->visible);
  ASSERT_NE(d->monitor(), nullptr);
  EXPECT_FALSE(d->monitor()->running()) << "the probe is made, not started";
  t->runFrames(48);
  EXPECT_EQ(d->currentFrame(), 3) << "the component rests on frame 3";
  EXPECT_EQ(exam->currentFrame(), 1);
}

// The device is empty here, so the check fails, yet each slot must still name its path under both
// roots.
TEST_F(StartupCheck, HandlesStaySetForTheDownloadRunWhateverTheTestsFound) {
  auto exam = testing::showStandIn(t, term);
  t->runFrames(2);
  for (const auto& s : exam->downloader()->slots()) {
    EXPECT_EQ(s.firstRoot.path, contentPath(FirstStorageRoot, term, s.file));
    EXPECT_EQ(s.secondRoot.path, contentPath(SecondStorageRoot, term, s.file));
  }
}

TEST_F(StartupCheck, ATouchBeforeFrameThreeDoesNothing) {
  auto exam = testing::showStandIn(t, term);
  auto d = exam->downloader();
  for (int frame = 1; frame <= 2; ++frame) {
    SCOPED_TRACE(frame);
    ASSERT_EQ(d->currentFrame(), frame);
    testing::touchCentre(t.rt(), *d->bt());
    // Settling lets pending work finish, so a probe started by the touch would have shown itself
    // before the next line looks.
    EXPECT_TRUE(t->settle());
    EXPECT_EQ(d->monitor(), nullptr) << "no probe yet, so none was started";
    t->tick();
  }
  EXPECT_TRUE(d->startArmed()) << "set up as usual on frame 3";
  EXPECT_FALSE(d->ww()->visible);
  EXPECT_EQ(d->run().requestsStarted(), 0);
}

TEST_F(StartupCheck, ATouchDisarmsBtAndAProbeThatFailsShowsTheWarning) {
  auto exam = testing::showStandIn(t, term);
  t->runFrames(2);
  auto d = exam->downloader();
  ASSERT_TRUE(d->startArmed());
  // The touch lands on a child of bt rather than on bt itself.
  EXPECT_EQ(testing::touchCentre(t.rt(), *d->bt())->parent(), d->bt().get());
  EXPECT_FALSE(d->startArmed());
  EXPECT_FALSE(d->ww()->visible) << "the report comes on a later turn";
  EXPECT_TRUE(t->settle());  // no ProbeAddress: the probe cannot answer
  EXPECT_TRUE(d->ww()->visible);
  EXPECT_EQ(exam->currentFrame(), 1);
}

TEST_F(StartupCheck, AReplayFromFrameOneChecksAgainAndFindsNewFiles) {
  auto exam = testing::showStandIn(t, term);
  t->runFrames(2);
  auto d = exam->downloader();
  ASSERT_EQ(d->currentFrame(), 3);
  // Planted only after the first check has failed, so reaching frame 2 proves that the replay
  // reads the device again.
  content.putAll(SecondStorageRoot, term);
  d->gotoAndPlay(1);
  t->tick();
  EXPECT_EQ(exam->currentFrame(), 2);
}

TEST_F(StartupCheck, ProgressStepsCountFilesAndRestOnTheLastFrame) {
  auto exam = testing::showStandIn(t, term);
  t->runFrames(2);
  auto d = exam->downloader();
  const int files = static_cast<int>(d->slots().size());
  // The clip starts on frame 1 and each file moves it one frame: with 4 files, 4 steps reach frame
  // 5, and the 3 surplus steps must leave it there.
  for (int k = 0; k < files + 3; ++k) d->stepProg();
  EXPECT_EQ(d->prog()->currentFrame(), files + 1);
  auto* p = dynamic_cast<ProgressClip*>(d->prog().get());
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(p->filledShare(), 1.0);
}

// The content planted is complete in each case, so the manifest alone keeps the exam on frame 1.
TEST(StartupCheckManifest, WithoutAUsableManifestNothingCountsAndOneLineSaysWhy) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
    const char* why;
  };
  auto text = [](const std::string& s) {
    // s is captured by copy because the returned function outlives the parameter. An ASSERT
    // failing inside it leaves only that function, not the test.
    return [s](const std::filesystem::path& p) { ASSERT_EQ(writeFileAtomic(p, Bytes(s.begin(), s.end())), ""); };
  };
  // Has the form of a SHA-256 in hex, so the entries below are turned down for their lengths and
  // not for a malformed digest.
  const std::string digest(64, 'a');
  const Case cases[] = {
      {"damaged", text("{x"), "not a JSON object"},
      {"without lengths, as manifests were",
       text(R"({"version": 1, "files": {"Math/Term01/Q1.lcm": ")" + digest + "\"}}"), "version 1 has no file lengths"},
      {"an entry without its length",
       text(R"({"version": 2, "files": {"Math/Term01/Q1.lcm": {"sha256": ")" + digest + "\"}}}"), "bad length"},
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, "not a regular file"},
      {"missing", [](const std::filesystem::path&) {}, "missing"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestRuntime t;
    DeviceContent content(t);
    auto manifest = t.dataDir() / "other-manifest.json";
    c.plant(manifest);
    t->setSetting("ManifestFile", manifest.string());
    content.putAll(FirstStorageRoot, mathsTerm1());
    auto exam = testing::showStandIn(t, mathsTerm1());
    t->runFrames(2);
    EXPECT_EQ(exam->currentFrame(), 1) << "the app goes on, on its start screen";
    ASSERT_EQ(t.diags.size(), 1u) << "one line tells whoever runs the app";
    EXPECT_NE(t.diags[0].find(c.why), std::string::npos) << t.diags[0];
  }
}

}  // namespace
}  // namespace lumora
