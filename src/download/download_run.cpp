#include "download/download_run.h"

#include <algorithm>

#include "common/content_files.h"
#include "content/digest_manifest.h"
#include "download/content_downloader.h"
#include "download/progress_text.h"
#include "platform/net/net_settings.h"
#include "platform/net/reachability_monitor.h"
#include "platform/runtime.h"

namespace lumora {
namespace {

constexpr std::size_t NamesShown = 3;

// One line for a pass that requested files the manifest does not name: they
// are fetched and written but can never count, and the place to look is the
// manifest, not the download.
std::string unnamedFilesLine(const std::string& deviceFolder, const std::vector<std::string>& names) {
  const std::string manifest = Runtime::current().setting("ManifestFile");
  std::string line = "download: the digest manifest (" +
                     (manifest.empty() ? std::string("no ManifestFile setting") : "ManifestFile " + manifest) +
                     ") does not name ";
  if (names.size() == 1) {
    line += deviceFolder + "/" + names.front() + "; it is fetched and written";
  } else {
    line += std::to_string(names.size()) + " files of " + deviceFolder + " (";
    for (std::size_t i = 0; i < names.size() && i < NamesShown; ++i) line += (i ? ", " : "") + names[i];
    line += names.size() > NamesShown ? ", ...); they are fetched and written" : "); they are fetched and written";
  }
  return line + " but cannot count as present";
}

}  // namespace

DownloadRun::DownloadRun(ContentDownloader& downloader)
    : d_(downloader),
      budget_(std::make_shared<ByteBudget>(
          positiveSetting(Runtime::current(), settings::MaxRunBytes, DefaultMaxRunBytes))) {
  const auto& slots = d_.slots();
  files_.resize(slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    FileDownload& f = files_[i];
    const std::string suffix = slots[i].file.suffix();
    f.slot = &slots[i];
    f.last = i + 1 == slots.size();
    f.urlLoader = "urlLoader" + suffix;
    f.onProgress = "onProgress" + suffix;
    f.completeHandler = "complete_handler" + suffix;
  }
}

// Requests still held are cancelled with their loaders.
DownloadRun::~DownloadRun() = default;

void DownloadRun::clickStart() {
  d_.disarmStart();
  ReachabilityMonitor* monitor = d_.monitor();
  if (!monitor) return;
  // A handler of this press only: it takes itself off at the first report, so
  // that a later press adds one pass, not one more pass per earlier press.
  ListenerKey key{this, "netConnectivity" + std::to_string(++presses_)};
  monitor->addEventListener(events::Status, key, [this, monitor, key](Event& e) {
    monitor->removeEventListener(events::Status, key);
    const auto* status = dynamic_cast<const StatusEvent*>(&e);
    netConnectivity(status ? status->code == ServiceAvailable : monitor->available());
  });
  monitor->start();
  monitor->stop();  // the report owed to this start still comes
}

void DownloadRun::netConnectivity(bool available) {
  auto ww = d_.ww();
  if (!available) {
    if (ww) {
      ww->visible = true;
      ww->gotoAndPlay(2);
    }
    return;
  }
  if (ww) ww->visible = false;
  auto lo1 = d_.lo1();
  if (lo1) lo1->visible = true;
  if (auto prog = d_.prog()) prog->visible = true;
  if (lo1) lo1->gotoAndPlay(2);
  std::vector<std::string> unnamed;
  for (auto& f : files_) {
    const ContentFileSlot& s = *f.slot;
    if (d_.presentAt(s, s.firstRoot) || d_.presentAt(s, s.secondRoot))
      d_.stepProg();
    else if (!startDownload(f))
      unnamed.push_back(s.file.fileName());
  }
  if (!unnamed.empty()) Runtime::current().diag(unnamedFilesLine(d_.term().deviceFolder, unnamed));
}

bool DownloadRun::startDownload(FileDownload& f) {
  dropEnded(f);
  auto request = std::make_unique<UrlLoader>(d_.scope());
  UrlLoader& r = *request;
  // Both handlers are on the request before it starts: no report comes inside load().
  r.addEventListener(events::Progress, ListenerKey{this, f.onProgress},
                     [this, &f](Event& e) { onProgress(f, static_cast<const ProgressEvent&>(e)); });
  r.addEventListener(events::Complete, ListenerKey{this, f.completeHandler},
                     [this, &f, &r](Event&) { completeHandler(f, r); });
  f.requests.push_back(std::move(request));
  ++f.requested;
  auto& rt = Runtime::current();
  RequestOptions options;
  options.budget = budget_;
  // A file the manifest does not name is still requested and written; only
  // the client's own cap bounds it, as it cannot count whatever comes.
  auto expected = DigestManifest::current().expected(d_.term().deviceFolder, f.slot->file.fileName());
  if (expected) options.maxBodyBytes = expected->length;
  r.load(contentAddress(rt.setting(settings::ContentServerBase), d_.term(), f.slot->file), std::move(options));
  return expected.has_value();
}

void DownloadRun::onProgress(FileDownload& f, const ProgressEvent& report) {
  if (auto field = d_.statusFieldOf(*f.slot)) field->text = progressText(report.bytesLoaded, report.bytesTotal);
}

void DownloadRun::completeHandler(FileDownload& f, const UrlLoader& request) {
  auto field = d_.statusFieldOf(*f.slot);
  if (field && field->text == "100%") {
    if (f.last) d_.armStart();
    d_.stepProg();
  }
  // Written whatever the field read, and whatever the bytes are: the next
  // presence test decides whether they count.
  writeFile(f, request.data());
  // The request cannot go while its own report is being handled.
  auto life = d_.lifeToken();
  d_.scope().post([this, life, &f] {
    if (!life.expired()) dropEnded(f);
  });
}

void DownloadRun::writeFile(const FileDownload& f, const Bytes& body) {
  auto& rt = Runtime::current();
  const std::string relative = contentRelativePath(d_.term(), f.slot->file);
  auto target = DeviceFiles::join(rt.files().userDirectory(), relative);
  if (!target) {
    rt.diag("download: no place for " + relative + " under the user directory " + rt.files().userDirectory());
    return;
  }
  // Downloaded content can be fetched again and is checked against its digest
  // before use, so it is replaced atomically without waiting on the disk.
  std::string error = rt.files().write(*target, body, Durability::Replaceable);
  if (!error.empty()) rt.diag("download: cannot write " + *target + ": " + error);
}

void DownloadRun::dropEnded(FileDownload& f) {
  std::erase_if(f.requests, [](const std::unique_ptr<UrlLoader>& r) { return !r->busy(); });
}

const FileDownload* DownloadRun::fileByMember(const std::string& name) const {
  for (const auto& f : files_)
    if (f.urlLoader == name || f.onProgress == name || f.completeHandler == name) return &f;
  return nullptr;
}

const UrlLoader* DownloadRun::urlLoader(const std::string& name) const {
  for (const auto& f : files_)
    if (f.urlLoader == name) return f.requests.empty() ? nullptr : f.requests.back().get();
  return nullptr;
}

int DownloadRun::requestsStarted() const {
  int n = 0;
  for (const auto& f : files_) n += f.requested;
  return n;
}

int DownloadRun::requestsRunning() const {
  int n = 0;
  for (const auto& f : files_)
    n += static_cast<int>(std::count_if(f.requests.begin(), f.requests.end(),
                                        [](const std::unique_ptr<UrlLoader>& r) { return r->busy(); }));
  return n;
}

}  // namespace lumora
