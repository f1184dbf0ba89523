#pragma once
// ContentDownloader: the component on an exam's start screen that lets the
// exam begin once every content file of its pool is on the device, under one
// storage root. Frame 1 shows it; frame 2 checks (checkContent) and moves the
// exam on when the check passes; frame 3 sets up the start screen
// (initStartScreen) and rests there with the start button armed.
//
// One definition serves every pool: the per-file members (percentage field,
// device handles, download handlers) are made from the pool's ContentFileList
// by one rule. A touch on the armed start button runs the download run
// (download_run.h).
#include <memory>
#include <string>
#include <vector>

#include "common/content_files.h"
#include "common/subject_term.h"
#include "platform/clip.h"
#include "platform/display_nodes.h"
#include "platform/net/reachability_monitor.h"

namespace lumora {

// A device file handle: the name the downloader knows it by and the absolute
// device path it holds (empty until checkContent sets it).
struct DeviceFileHandle {
  std::string name;
  std::string path;
};

// One file of the pool's list and the members named after it.
struct ContentFileSlot {
  ContentFile file;
  std::string statusField;      // "status" + the file's suffix: status, status2, statusg3, statusg24F
  DeviceFileHandle firstRoot;   // contentFile1Q<id>: the file's ContentPath under the first storage root
  DeviceFileHandle secondRoot;  // contentFile1And7Q<id>: the same under the second storage root
};

class DownloadRun;

class ContentDownloader : public Clip {
 public:
  explicit ContentDownloader(const SubjectTerm& term);
  ~ContentDownloader() override;

  const SubjectTerm& term() const { return term_; }
  // The pool's files in list order, each with its members.
  const std::vector<ContentFileSlot>& slots() const { return slots_; }
  // A device handle by its name ("contentFile1Q24F", "contentFile1And7Q1"); null when there is none.
  const DeviceFileHandle* handle(const std::string& name) const;
  // The percentage field of a file, as placed on this clip.
  std::shared_ptr<TextField> statusFieldOf(const ContentFileSlot& slot) const;

  // Frame 2: sets every handle, then moves the exam on when the whole list is
  // present under the first root, else under the second. Otherwise does nothing.
  void checkContent();
  // Frame 3: stops here, stops all sound, makes the probe, hides lo1, ww and prog, arms bt.
  void initStartScreen();

  // The touch handler of bt: disarms it and asks the probe once; the report
  // starts one pass of the download run. The touch itself is not read.
  void clickStart(Event& touch);
  // The download run: its per-file table and requests.
  DownloadRun& run() { return *run_; }
  const DownloadRun& run() const { return *run_; }

  // What the download run works with.
  bool presentAt(const ContentFileSlot& slot, const DeviceFileHandle& handle) const;
  void armStart();
  void disarmStart();
  bool startArmed() const;
  void stepProg();
  std::shared_ptr<Clip> bt() const { return control("bt"); }
  std::shared_ptr<Clip> lo1() const { return control("lo1"); }
  std::shared_ptr<Clip> prog() const { return control("prog"); }
  std::shared_ptr<Clip> ww() const { return control("ww"); }
  // The reachability probe on ProbeAddress, made (not started) by initStartScreen.
  ReachabilityMonitor* monitor() const { return monitor_.get(); }

 private:
  std::shared_ptr<Clip> control(const std::string& n) const { return std::dynamic_pointer_cast<Clip>(childByName(n)); }
  bool wholeListPresent(DeviceFileHandle ContentFileSlot::*root) const;
  void placeControls();

  const SubjectTerm& term_;
  std::vector<ContentFileSlot> slots_;
  std::unique_ptr<ReachabilityMonitor> monitor_;
  std::unique_ptr<DownloadRun> run_;  // after monitor_: its requests end before the probe goes
};

}  // namespace lumora
