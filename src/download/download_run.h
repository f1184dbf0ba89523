#pragma once
// The download run: what a press on the downloader's start button does.
//
// A press disarms the button and asks the reachability monitor once, through
// a status handler of its own that answers the first report after the press
// and is then taken off: one press makes at most one pass. On "available" the
// pass walks the pool's list in order; a file present under either storage
// root counts on the progress clip, every other file is requested at once.
// Each request shows its percentage in the file's own field; its completion
// counts on the progress clip when the field reads "100%" (the last file of
// the list first re-arms the button), and in every case writes the body under
// the user directory. On "not available" the warning plays.
//
// Each request may bring no more than the file's length in the digest
// manifest, and the run's requests together hold at most the run's bound
// ("MaxRunBytes") of body at once: a hostile server cannot fill the memory.
// A file the manifest does not name is requested all the same, under the
// client's own cap ("MaxBodyBytes"), and one diagnostic line per pass says
// which files the manifest does not name.
//
// The per-file members (urlLoader<s>, onProgress<s>, complete_handler<s>, s
// being the file's suffix) are one rule over a table with a row per file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/event.h"
#include "platform/net/byte_budget.h"
#include "platform/net/url_loader.h"

namespace lumora {

class ContentDownloader;
struct ContentFileSlot;

// One file of the list and its download members.
struct FileDownload {
  const ContentFileSlot* slot = nullptr;
  bool last = false;            // the last file of the list: its completion at "100%" re-arms bt
  std::string urlLoader;        // urlLoader<s>
  std::string onProgress;       // onProgress<s>
  std::string completeHandler;  // complete_handler<s>
  // The requests of this file still held: the newest is urlLoader<s>. A pass
  // that finds the file still missing requests it anew, and an earlier request
  // still under way goes on beside the new one.
  std::vector<std::unique_ptr<UrlLoader>> requests;
  int requested = 0;  // requests started since the downloader was made
};

class DownloadRun {
 public:
  explicit DownloadRun(ContentDownloader& downloader);
  ~DownloadRun();
  DownloadRun(const DownloadRun&) = delete;
  DownloadRun& operator=(const DownloadRun&) = delete;

  // The touch on bt.
  void clickStart();
  // The pass of one press, on the monitor's report.
  void netConnectivity(bool available);

  // The rows, in list order.
  const std::vector<FileDownload>& files() const { return files_; }
  // The row one of whose members has this name ("urlLoaderg24F", "onProgress2",
  // "complete_handler"); null when no file has it.
  const FileDownload* fileByMember(const std::string& name) const;
  // The newest request of urlLoader<s>; null when none is held.
  const UrlLoader* urlLoader(const std::string& name) const;
  // Requests started so far, and those still under way.
  int requestsStarted() const;
  int requestsRunning() const;

 private:
  // False when the digest manifest does not name the file.
  bool startDownload(FileDownload& file);
  void onProgress(FileDownload& file, const ProgressEvent& report);
  void completeHandler(FileDownload& file, const UrlLoader& request);
  void writeFile(const FileDownload& file, const Bytes& body);
  // Lets go of requests that have ended (completed or failed).
  void dropEnded(FileDownload& file);

  ContentDownloader& d_;
  std::shared_ptr<ByteBudget> budget_;  // shared by every request of this downloader
  std::vector<FileDownload> files_;  // never resized: handlers hold references to rows
  unsigned presses_ = 0;
};

}  // namespace lumora
