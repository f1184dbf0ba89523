/*
 * Builds one slot per content file, and from the slots the status fields, the device handles and
 * the download run. Frame scripts drive it: the check on frame 2 fills the handle paths that later
 * presence tests need, and frame 3 makes the monitor that a press asks. From then on the run works
 * through this clip, disarming and re-arming the start button and stepping the progress clip.
 */
#include "download/content_downloader.h"

#include "common/theme.h"
#include "download/content_presence.h"
#include "download/download_run.h"
#include "download/downloader_controls.h"
#include "platform/net/net_settings.h"
#include "platform/runtime.h"

namespace lumora {

ContentDownloader::ContentDownloader(const SubjectTerm& term) : Clip(3), term_(term) {
  // The slots must be complete before the run is made: it keeps pointers to them, and a growing
  // vector could move them.
  for (const auto& file : contentFileList(term)) {
    slots_.push_back(ContentFileSlot{file, "status" + file.suffix(), {"contentFile1Q" + file.id(), ""},
                                     {"contentFile1And7Q" + file.id(), ""}});
  }
  run_ = std::make_unique<DownloadRun>(*this);  // its rows point at the slots, which never change
  timeline().script(2, [this] { checkContent(); });
  timeline().script(3, [this] { initStartScreen(); });
  placeControls();
}

// Defined here because the header only declares DownloadRun, and unique_ptr needs the complete
// type to delete it.
ContentDownloader::~ContentDownloader() = default;

// Everything stands on all three frames, so the component keeps the same
// controls from its showing to its rest on frame 3.
void ContentDownloader::placeControls() {
  const Colour colour = theme::subjectColour(term_.termMenuLabel);
  auto& tl = timeline();
  const int files = static_cast<int>(slots_.size());
  tl.place("filePanel", 1, 3, [files] { return makeFilePanel(files); });
  tl.place("bt", 1, 3, [colour] { return makeStartButton(colour); });
  tl.place("lo1", 1, 3, [colour] { return std::make_shared<LoadingClip>(colour); });
  tl.place("prog", 1, 3, [files, colour] { return std::make_shared<ProgressClip>(files, colour); });
  tl.place("ww", 1, 3, [] { return std::make_shared<WarningClip>(); });
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // The factory captures copies, so it does not depend on the loop's variables when it is
    // called.
    std::string fileName = slots_[i].file.name();
    int index = static_cast<int>(i);
    tl.place(slots_[i].statusField, 1, 3, [index, fileName] { return makeStatusField(index, fileName); });
  }
}

const DeviceFileHandle* ContentDownloader::handle(const std::string& n) const {
  for (const auto& s : slots_) {
    if (s.firstRoot.name == n) return &s.firstRoot;
    if (s.secondRoot.name == n) return &s.secondRoot;
  }
  return nullptr;
}

std::shared_ptr<TextField> ContentDownloader::statusFieldOf(const ContentFileSlot& slot) const {
  return std::dynamic_pointer_cast<TextField>(childByName(slot.statusField));
}

bool ContentDownloader::presentAt(const ContentFileSlot& slot, const DeviceFileHandle& h) const {
  // An empty path means checkContent has not run yet, and counts as absent without a read.
  return !h.path.empty() && contentPresentAt(term_, slot.file, h.path);
}

// The member pointer selects the root, so one loop serves both. Every test reads a whole file and
// may hash it, which makes stopping early worthwhile. An empty list counts as present.
bool ContentDownloader::wholeListPresent(DeviceFileHandle ContentFileSlot::*root) const {
  for (const auto& s : slots_)
    if (!presentAt(s, s.*root)) return false;  // the first missing file settles it
  return true;
}

void ContentDownloader::checkContent() {
  // Both paths are set for every file before any test, because the download run later looks under
  // both roots even when the check stops at its first missing file.
  for (auto& s : slots_) {
    s.firstRoot.path = contentPath(FirstStorageRoot, term_, s.file);
    s.secondRoot.path = contentPath(SecondStorageRoot, term_, s.file);
  }
  // The whole list has to be under one root: a list split between them does not pass.
  if (wholeListPresent(&ContentFileSlot::firstRoot) || wholeListPresent(&ContentFileSlot::secondRoot)) {
    if (auto* exam = dynamic_cast<Clip*>(parent())) exam->gotoAndStop(2);
  }
}

void ContentDownloader::initStartScreen() {
  stop();
  Runtime::current().sound().stopAll();
  // A new monitor destroys the former one, so a pointer from monitor() must not be kept across
  // this call.
  monitor_ = std::make_unique<ReachabilityMonitor>(scope(), Runtime::current().setting(settings::ProbeAddress));
  for (const auto& c : {lo1(), ww(), prog()})
    if (c) c->visible = false;
  armStart();
}

void ContentDownloader::clickStart(Event&) { run_->clickStart(); }

void ContentDownloader::armStart() {
  // disarmStart() removes the listener by this same key, so the two must change together.
  if (auto b = bt()) b->addEventListener(events::Touch, ListenerKey{this, "clickStart"}, [this](Event& e) { clickStart(e); });
}

void ContentDownloader::disarmStart() {
  if (auto b = bt()) b->removeEventListener(events::Touch, ListenerKey{this, "clickStart"});
}

bool ContentDownloader::startArmed() const {
  auto b = bt();
  // Asks about Touch as a whole, not about this clip's key.
  return b && b->hasEventListener(events::Touch);
}

void ContentDownloader::stepProg() {
  // One step counts one file: with 4 files, the third step reaches frame 4 and fills 3/4 of the
  // bar. The last frame holds the clip that starts the check again.
  if (auto p = prog()) p->nextFrame();
}

}  // namespace lumora
