#pragma once
// ContentLoader: shows one content file of a pool inside a question page. It
// starts by itself when the page's timeline reaches it: it shows its loading
// indicator, stops all sound and waits for the first report of its own
// reachability probe. On that report, whatever it says, it reads the file under
// the first storage root and then under the second, takes the first copy whose
// bytes match the file's expected digest and loads those bytes as a module into
// `mc`. Without such a copy the indicator stays shown; nothing is retried. The
// page passes it nothing and reads nothing of it.
#include <memory>
#include <optional>
#include <string>

#include "common/content_files.h"
#include "common/subject_term.h"
#include "platform/clip.h"
#include "platform/module_loader.h"
#include "platform/net/reachability_monitor.h"

namespace lumora {

class ContentLoader : public Clip {
 public:
  enum class State { NotStarted, Waiting, Shown, Missing };

  ContentLoader(const SubjectTerm& term, ContentFile file);
  ~ContentLoader() override;

  // Shows the indicator, stops all sound and starts the probe. Called once,
  // by the first frame's script.
  void clickM1();

  State state() const { return state_; }
  const SubjectTerm& term() const { return term_; }
  const ContentFile& file() const { return file_; }
  // The file's paths under the first and the second storage root.
  const std::string& firstRootPath() const { return contentFile1_; }
  const std::string& secondRootPath() const { return contentFile1And7_; }
  // The root whose copy is shown; empty unless Shown.
  const std::string& shownFrom() const { return shownFrom_; }

 private:
  void prepareContent();
  void netConnectivity1(Event& report);
  // The file's bytes at that path when they can be read and match the expected digest.
  std::optional<Bytes> readMatching(const std::string& path) const;
  void setLoadingShown(bool shown);

  const SubjectTerm& term_;
  ContentFile file_;
  std::string contentFile1_;
  std::string contentFile1And7_;
  std::shared_ptr<Loader> myLoader_;
  std::unique_ptr<ReachabilityMonitor> monitor_;
  State state_ = State::NotStarted;
  std::string shownFrom_;
};

}  // namespace lumora
