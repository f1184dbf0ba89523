// What a download run does when the network, the server or the device fails
// it: each case on an empty device, Mathematics term 1.
#include <gtest/gtest.h>

#include "content/digest_manifest.h"
#include "download_fixture.h"
#include "lumora-serve/test_certificate.h"

namespace lumora::testing {
namespace {

const SubjectTerm& term = mathsTerm1();

// What the failing file's field shows once the run has settled.
enum class Field { FirstText, ShortOfFull, Full, BytesReceived, NotFull };

class Failures;

struct FailureCase {
  const char* name;
  // Starts the servers and sets the app's settings; may change the served tree or the device.
  std::function<void(Failures&)> arrange;
  const char* file;  // the failing file; nullptr when every file fails
  bool written;      // it ends up on the device, with the bytes the server sent
  Field field;
  bool counted;      // it steps prog
  bool rearmed;      // bt is armed again at the end
  bool nextCheckPasses;
  bool diagnosed;  // a line for whoever runs the app (the student is shown nothing)
};

class Failures : public ServedDownload, public ::testing::WithParamInterface<FailureCase> {
 public:
  // Exposes the fixture's set-up to the cases' arrange functions.
  using ServedDownload::ownTree;
  using ServedDownload::startLumoraServe;
  using ServedDownload::startScripted;
  using ServedDownload::dir;
  using ServedDownload::t;
};

void writeTreeFile(const std::filesystem::path& tree, const char* name, const Bytes& bytes) {
  ASSERT_TRUE(writeFileAtomic(servedFile(tree, term, fileNamed(term, name)), bytes).empty());
}

const FailureCase kFailures[] = {
    {"RefusedConnection",
     [](Failures& f) {
       f.startLumoraServe(sampleServerTree());
       f.t->setSetting(settings::ContentServerBase, "https://127.0.0.1:" + std::to_string(closedLoopbackPort()));
     },
     nullptr, false, Field::FirstText, false, false, false, true},
    {"UntrustedCertificate",
     [](Failures& f) {
       f.startLumoraServe(sampleServerTree());
       // The app trusts a CA that did not sign the server's certificate.
       auto other = f.dir.path() / "other-ca.pem";
       auto pem = serve::makeTestCa("Some other CA").certificatePem;
       ASSERT_TRUE(writeFileAtomic(other, Bytes(pem.begin(), pem.end())).empty());
       f.t->setSetting(settings::CaFile, other.string());
     },
     nullptr, false, Field::FirstText, false, false, false, true},
    {"ResetMidBody",
     [](Failures& f) { f.startScripted(sampleServerTree()).reply("Q5.lcm", Reply::CutHalf); },
     "Q5", false, Field::ShortOfFull, false, true, false, true},
    {"NotFound",
     [](Failures& f) {
       auto own = f.ownTree(term);
       std::filesystem::remove(servedFile(own, term, fileNamed(term, "Q7")));
       f.startLumoraServe(own);
     },
     "Q7", false, Field::FirstText, false, true, false, true},
    {"NoLengthOnTheLastFile",
     [](Failures& f) { f.startScripted(sampleServerTree()).reply("Q30F.lcm", Reply::NoLength); },
     "Q30F", true, Field::BytesReceived, false, false, true, false},
    {"NoLengthOnAQuestionFile",
     [](Failures& f) { f.startScripted(sampleServerTree()).reply("Q12.lcm", Reply::NoLength); },
     "Q12", true, Field::BytesReceived, false, true, true, false},
    // Bodies beyond the length in the manifest are cut at once and fail.
    {"EndlessBody",
     [](Failures& f) { f.startScripted(sampleServerTree()).reply("Q5.lcm", Reply::Endless); },
     "Q5", false, Field::FirstText, false, true, false, true},
    {"LongerThanItsAnnouncedLength",
     [](Failures& f) { f.startScripted(sampleServerTree()).reply("Q12.lcm", Reply::Longer); },
     "Q12", false, Field::FirstText, false, true, false, true},
    {"LongerWithoutALengthOnTheLastFile",
     [](Failures& f) { f.startScripted(sampleServerTree()).reply("Q30F.lcm", Reply::LongerNoLength); },
     "Q30F", false, Field::NotFull, false, false, false, true},
    {"WrongBytes",
     [](Failures& f) {
       auto own = f.ownTree(term);
       writeTreeFile(own, "Q3", Bytes{'n', 'o', 't', ' ', 'Q', '3'});
       f.startLumoraServe(own);
     },
     "Q3", true, Field::Full, true, true, false, false},
    {"WriteRefusedByTheDevice",
     [](Failures& f) {
       f.startLumoraServe(sampleServerTree());
       // A folder stands where Q4 is to be written, so the rename over it fails.
       auto target = f.t->files().hostPath(contentPath(FirstStorageRoot, term, fileNamed(term, "Q4")));
       std::filesystem::create_directories(*target / "in-the-way");
     },
     "Q4", false, Field::Full, true, true, false, true},
};

TEST_P(Failures, TheFailingFileAloneIsAffected) {
  const FailureCase& c = GetParam();
  c.arrange(*this);
  auto exam = openStartScreen(term);
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(d->run().requestsStarted(), 39) << "every file was missing";
  EXPECT_EQ(exam->currentFrame(), 1);

  int expectedCount = 0;
  for (const auto& s : d->slots()) {
    const std::string name = s.file.name();
    SCOPED_TRACE(name);
    const bool failing = c.file == nullptr || name == c.file;
    auto bytes = onDevice(term, s.file);
    if (!failing) {
      EXPECT_EQ(fieldText(*d, s), "100%");
      ASSERT_TRUE(bytes.has_value());
      EXPECT_EQ(*bytes, servedBytes(tree, term, s.file));
      ++expectedCount;
      continue;
    }
    EXPECT_EQ(bytes.has_value(), c.written);
    if (c.written && bytes) {
      EXPECT_EQ(*bytes, servedBytes(tree, term, s.file));
    }
    const std::string text = fieldText(*d, s);
    switch (c.field) {
      case Field::FirstText:
        EXPECT_EQ(text, name);
        break;
      case Field::ShortOfFull:
        EXPECT_TRUE(text.size() >= 2 && text.back() == '%' && text != "100%") << text;
        break;
      case Field::Full:
        EXPECT_EQ(text, "100%");
        break;
      case Field::BytesReceived:
        EXPECT_EQ(text, std::to_string(servedBytes(tree, term, s.file).size()) + " bytes");
        break;
      case Field::NotFull:
        EXPECT_NE(text, "100%");
        break;
    }
    if (c.counted) ++expectedCount;
  }
  EXPECT_EQ(counted(*d), expectedCount);
  EXPECT_EQ(d->startArmed(), c.rearmed);
  EXPECT_TRUE(d->lo1()->visible && d->lo1()->isPlaying()) << "lo1 goes on playing";
  EXPECT_FALSE(d->ww()->visible);
  EXPECT_EQ(!t.diags.empty(), c.diagnosed) << (t.diags.empty() ? "" : t.diags.front());
  EXPECT_EQ(nextCheckPasses(term), c.nextCheckPasses);
}

INSTANTIATE_TEST_SUITE_P(DownloadRun, Failures, ::testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.name); });

// Files the digest manifest does not name: each is still requested, under the
// client's own cap, completes and is written, and steps prog at "100%"; it
// cannot count at the next check. One line per pass points at the manifest.
struct UnnamedCase {
  const char* name;
  // The ManifestFile setting, given the fixture's folder.
  std::function<std::string(const std::filesystem::path&)> manifest;
  bool manifestUnusable;      // the manifest says so in a line of its own
  std::vector<std::string> said;  // in the download's line
};

class UnnamedFiles : public ServedDownload, public ::testing::WithParamInterface<UnnamedCase> {};

std::string manifestWithout(const std::filesystem::path& folder, const std::string& left) {
  DigestManifest m;
  for (const auto& f : contentFileList(term))
    if (f.name() != left) m.set(term.deviceFolder, f.fileName(), servedBytes(sampleServerTree(), term, f));
  auto path = folder / "partial-manifest.json";
  const std::string text = m.encode();
  EXPECT_EQ(writeFileAtomic(path, Bytes(text.begin(), text.end())), "");
  return path.string();
}

const UnnamedCase kUnnamed[] = {
    {"NoManifestSetting", [](const std::filesystem::path&) { return std::string(); }, true,
     {"no ManifestFile setting", "does not name 39 files of Math/Term01 (Q1.lcm, Q2.lcm, Q3.lcm, ...)"}},
    {"MissingManifest", [](const std::filesystem::path& d) { return (d / "absent.json").string(); }, true,
     {"ManifestFile /", "absent.json", "does not name 39 files of Math/Term01"}},
    {"RefusedManifest",
     [](const std::filesystem::path& d) {
       auto path = d / "damaged.json";
       EXPECT_EQ(writeFileAtomic(path, Bytes{'{', 'x'}), "");
       return path.string();
     },
     true, {"damaged.json", "does not name 39 files of Math/Term01"}},
    {"ManifestWithoutOneFile", [](const std::filesystem::path& d) { return manifestWithout(d, "Q5"); }, false,
     {"partial-manifest.json", "does not name Math/Term01/Q5.lcm; it is fetched and written"}},
};

TEST_P(UnnamedFiles, AreRequestedWrittenAndNamedInOneLine) {
  const UnnamedCase& c = GetParam();
  startLumoraServe(sampleServerTree());
  t->setSetting("ManifestFile", c.manifest(dir.path()));
  auto exam = openStartScreen(term);
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(d->run().requestsStarted(), 39);
  for (const auto& s : d->slots()) {
    SCOPED_TRACE(s.file.name());
    EXPECT_EQ(fieldText(*d, s), "100%");
    EXPECT_EQ(onDevice(term, s.file), servedBytes(tree, term, s.file));
  }
  EXPECT_EQ(counted(*d), 39);
  EXPECT_TRUE(d->startArmed());
  std::vector<std::string> runLines;
  for (const auto& line : t.diags) {
    EXPECT_EQ(line.find("cap of"), std::string::npos) << line;
    if (line.starts_with("download:")) runLines.push_back(line);
  }
  EXPECT_EQ(t.diags.size(), c.manifestUnusable ? 2u : 1u);
  ASSERT_EQ(runLines.size(), 1u);
  for (const auto& part : c.said) EXPECT_NE(runLines[0].find(part), std::string::npos) << part << " in " << runLines[0];
  EXPECT_FALSE(nextCheckPasses(term));
}

INSTANTIATE_TEST_SUITE_P(DownloadRun, UnnamedFiles, ::testing::ValuesIn(kUnnamed),
                         [](const auto& p) { return std::string(p.param.name); });

// Every file of the largest pool at once, with each kind of hostile body: the
// run ends, every download fails with its line, nothing is written.
class HostileBodies : public ServedDownload, public ::testing::WithParamInterface<Reply> {};

TEST_P(HostileBodies, ForEveryFileOfTheLargestPoolFailAndWriteNothing) {
  const SubjectTerm& largest = *findSubjectTerm("Scienc_02");
  startScripted(sampleServerTree()).replyToOthers(GetParam());
  auto exam = openStartScreen(largest);
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_EQ(d->run().requestsStarted(), 78);
  EXPECT_EQ(d->run().requestsRunning(), 0);
  for (const auto& s : d->slots()) {
    EXPECT_FALSE(onDevice(largest, s.file).has_value()) << s.file.name();
    EXPECT_NE(fieldText(*d, s), "100%") << s.file.name();
  }
  EXPECT_EQ(counted(*d), 0);
  EXPECT_EQ(t.diags.size(), 78u);
  for (const auto& line : t.diags) EXPECT_NE(line.find("cap of"), std::string::npos) << line;
  EXPECT_FALSE(nextCheckPasses(largest));
}

INSTANTIATE_TEST_SUITE_P(DownloadRun, HostileBodies,
                         ::testing::Values(Reply::Endless, Reply::Longer, Reply::LongerNoLength),
                         [](const auto& p) {
                           return p.param == Reply::Endless ? std::string("Endless")
                                  : p.param == Reply::Longer ? std::string("Longer")
                                                             : std::string("LongerNoLength");
                         });

// The probe does not answer: the warning plays, nothing is requested, and bt
// stays inert however often it is touched.
TEST_F(ServedDownload, NoNetworkPlaysTheWarningAndLeavesBtInert) {
  t->setSetting(settings::ProbeAddress, "http://127.0.0.1:" + std::to_string(closedLoopbackPort()) + "/probe");
  t->setSetting(settings::ContentServerBase, "https://127.0.0.1:" + std::to_string(closedLoopbackPort()));
  auto exam = openStartScreen(term);
  auto d = exam->downloader();
  press(*d);
  ASSERT_TRUE(t->settle());
  EXPECT_TRUE(d->ww()->visible);
  EXPECT_EQ(d->ww()->currentFrame(), 2);
  EXPECT_TRUE(d->ww()->isPlaying());
  EXPECT_FALSE(d->lo1()->visible);
  EXPECT_FALSE(d->prog()->visible);
  EXPECT_FALSE(d->startArmed());
  EXPECT_EQ(d->run().requestsStarted(), 0);
  for (int i = 0; i < 3; ++i) {
    press(*d);
    ASSERT_TRUE(t->settle());
    t->runFrames(12);
  }
  EXPECT_EQ(d->run().requestsStarted(), 0);
  EXPECT_FALSE(d->lo1()->visible);
  EXPECT_EQ(exam->currentFrame(), 1);
}

}  // namespace
}  // namespace lumora::testing
