#include "question/content_loader.h"

#include "common/page_geometry.h"
#include "content/digest_manifest.h"
#include "platform/net/net_settings.h"
#include "platform/runtime.h"
#include "question/loading_indicator.h"

namespace lumora {
namespace {

constexpr double IndicatorH = 60;

}  // namespace

ContentLoader::ContentLoader(const SubjectTerm& term, ContentFile file)
    : term_(term),
      file_(file),
      contentFile1_(contentPath(FirstStorageRoot, term, file)),
      contentFile1And7_(contentPath(SecondStorageRoot, term, file)) {
  // The content lays itself out in page coordinates; the indicator stands
  // where that content will show: the question area or the feedback area.
  double ix = file.feedback ? page::FeedbackX : page::QuestionX;
  double iy = file.feedback ? page::FeedbackY : page::QuestionY;
  double iw = file.feedback ? page::FeedbackW : page::QuestionW;
  timeline().place("mc", 1, 1, [] { return std::make_shared<Clip>(); });
  timeline().place("loading", 1, 1, [ix, iy, iw] {
    auto indicator = std::make_shared<LoadingIndicator>(iw, IndicatorH);
    indicator->x = ix;
    indicator->y = iy;
    return indicator;
  });
  timeline().script(1, [this] { prepareContent(); });
}

ContentLoader::~ContentLoader() = default;

void ContentLoader::prepareContent() {
  if (state_ != State::NotStarted) return;  // a move back onto frame 1 starts nothing again
  stop();
  myLoader_ = std::make_shared<Loader>();
  myLoader_->name = "myLoader";
  monitor_ = std::make_unique<ReachabilityMonitor>(scope(), Runtime::current().setting(settings::ProbeAddress));
  setLoadingShown(false);
  clickM1();
}

void ContentLoader::clickM1() {
  if (state_ != State::NotStarted || !monitor_) return;
  state_ = State::Waiting;
  setLoadingShown(true);
  Runtime::current().sound().stopAll();
  monitor_->addEventListener(events::Status, ListenerKey{this, "netConnectivity1"},
                             [this](Event& report) { netConnectivity1(report); });
  monitor_->start();
}

std::optional<Bytes> ContentLoader::readMatching(const std::string& path) const {
  // One read: these very bytes are checked and, when they match, shown. A
  // copy that cannot be read (a folder at that path, no permission) counts
  // as missing, as a missing one does.
  auto bytes = Runtime::current().files().read(path);
  if (!bytes) return std::nullopt;
  if (!DigestManifest::current().matches(term_.deviceFolder, file_.fileName(), *bytes)) {
    Runtime::current().diag("content " + path + " does not match its expected digest");
    return std::nullopt;
  }
  return bytes;
}

void ContentLoader::netConnectivity1(Event&) {
  if (state_ != State::Waiting) return;  // only the first report counts
  std::optional<Bytes> bytes;
  for (const std::string* path : {&contentFile1_, &contentFile1And7_}) {
    bytes = readMatching(*path);
    if (bytes) {
      shownFrom_ = path == &contentFile1_ ? FirstStorageRoot : SecondStorageRoot;
      break;
    }
  }
  if (bytes) {
    monitor_->removeEventListener(events::Status, ListenerKey{this, "netConnectivity1"});
    // Into mc first, so that the load belongs to the page's module.
    if (auto mc = std::dynamic_pointer_cast<Container>(childByName("mc"))) mc->addChild(myLoader_);
    myLoader_->loadBytes(std::move(*bytes));
    setLoadingShown(false);
    state_ = State::Shown;
  } else {
    Runtime::current().diag("content " + file_.fileName() + " of " + term_.deviceFolder +
                            " has no readable matching copy under either storage root");
    state_ = State::Missing;
  }
  monitor_->stop();
}

void ContentLoader::setLoadingShown(bool shown) {
  if (auto loading = childByName("loading")) loading->visible = shown;
}

}  // namespace lumora
