#pragma once
// A download run against real servers on loopback: lumora-serve (in-process)
// serving a content tree, or the tests' scripted server for replies that
// lumora-serve never gives, with the app's settings pointed at them. The
// stand-in exam holds the downloader as an exam does.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "download/content_downloader.h"
#include "download/download_run.h"
#include "exam_stand_in.h"
#include "lumora-serve/content_server.h"
#include "platform/net/net_settings.h"
#include "scripted_content_server.h"
#include "served_content.h"
#include "test_support.h"

namespace lumora::testing {

inline const SubjectTerm& mathsTerm1() { return allSubjectTerms()[0]; }
inline const SubjectTerm& mathsTerm2() { return allSubjectTerms()[1]; }

// A loopback port that nothing listens on.
int closedLoopbackPort();

// The file of a pool's list with this name ("Q30F").
ContentFile fileNamed(const SubjectTerm& term, const std::string& name);

class ServedDownload : public ::testing::Test {
 protected:
  void SetUp() override { t->setSetting("ManifestFile", sampleManifest().string()); }

  // lumora-serve on free ports serving tree; the app trusts its CA, fetches
  // from it and probes it.
  serve::ContentServer& startLumoraServe(const std::filesystem::path& tree);
  // The scripted server serving tree; lumora-serve answers the probe only.
  ScriptedContentServer& startScripted(const std::filesystem::path& tree);
  // A tree of its own with a copy of the pool's sample files, to change.
  std::filesystem::path ownTree(const SubjectTerm& term);

  // An exam stand-in whose downloader has checked and set up its start screen.
  std::shared_ptr<ExamStandIn> openStartScreen(const SubjectTerm& term);
  void press(const ContentDownloader& d) { touchCentre(t.rt(), *d.bt()); }
  // Runs frame ticks until the condition holds (false when it never did).
  bool tickUntil(const std::function<bool()>& done, int maxTicks = 4000);

  std::optional<Bytes> onDevice(const SubjectTerm& term, const ContentFile& file) {
    return t->files().read(contentPath(FirstStorageRoot, term, file));
  }
  std::string fieldText(const ContentDownloader& d, const ContentFileSlot& slot) {
    auto f = d.statusFieldOf(slot);
    return f ? f->text : std::string("<no field>");
  }
  const ContentFileSlot& slotOf(const ContentDownloader& d, const std::string& name);
  // Files counted on prog so far.
  static int counted(const ContentDownloader& d) { return d.prog()->currentFrame() - 1; }
  // Whether a freshly made downloader lets the exam begin.
  bool nextCheckPasses(const SubjectTerm& term);

  TestRuntime t;
  TempDir dir;
  std::filesystem::path tree;  // what the content server serves
  std::unique_ptr<serve::ContentServer> lumoraServe;
  std::unique_ptr<ScriptedContentServer> scripted;
};

}  // namespace lumora::testing
