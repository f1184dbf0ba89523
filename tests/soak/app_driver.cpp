/*
 * Starts the app on a given runtime and works it by touches at the centre of its controls. The
 * constructor brings the shell to Main; openExam and openStartScreen go on from there, further
 * steps move between questions, results and review, and leaveExam returns to Main. The steps keep
 * no record of where they are, but read the screen from the stage tree and give false when it is
 * not the one they need.
 */
#include "app_driver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "app/app_modules.h"
#include "app/start_app.h"
#include "common/content_files.h"
#include "download/content_downloader.h"
#include "platform/net/net_settings.h"
#include "question/content_loader.h"

namespace lumora::drive {
namespace {

// The opening plays for 195 frames before "Main" shows.
constexpr int OpeningFrames = 210;
constexpr int MaxFramesToArrive = 96;

bool shownChain(const DisplayObject& obj) {
  for (const DisplayObject* o = &obj; o; o = o->parent())
    if (!o->visible) return false;
  return obj.onStage();
}

// The whole tree is walked even after a match, and found keeps the first one.
template <class T>
std::shared_ptr<T> firstInTree(DisplayObject& root) {
  std::shared_ptr<T> found;
  forEachInTree(root, [&](DisplayObject& o) {
    if (!found)
      if (auto* t = dynamic_cast<T*>(&o)) found = std::static_pointer_cast<T>(t->shared_from_this());
  });
  return found;
}

}  // namespace

std::filesystem::path sampleShareDir() { return LUMORA_SHARE_DIR; }

// The socket is bound but never put to listen, so the port stays taken while connections to it are
// refused. Port 0 lets the system choose a free port, and getsockname reads which one it chose.
RefusingPort::RefusingPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("cannot reserve a loopback port");
  port_ = ntohs(addr.sin_port);
}

RefusingPort::~RefusingPort() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RefusingPort::url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/probe"; }

void applyAppSettings(RuntimeConfig& config, const std::string& probeUrl) {
  config.settings["ManifestFile"] = (sampleShareDir() / "digests.json").string();
  config.settings[settings::ProbeAddress] = probeUrl;
  config.settings[settings::ProbeTimeoutMs] = "2000";
}

std::vector<std::filesystem::path> installContent(const std::filesystem::path& dataDir, const SubjectTerm& term) {
  std::vector<std::filesystem::path> written;
  for (const auto& f : contentFileList(term)) {
    auto from = sampleShareDir() / "server" / "Lumora" / term.serverFolder / f.fileName();
    // The first character is cut off because joining an absolute path would replace dataDir and
    // device: /a/b has to become a/b to land in device/a/b.
    auto to = dataDir / "device" / std::string(contentPath(FirstStorageRoot, term, f)).substr(1);
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    written.push_back(to);
  }
  return written;
}

void installAllContent(const std::filesystem::path& dataDir) {
  for (const auto& term : allSubjectTerms()) installContent(dataDir, term);
}

AppDriver::AppDriver(Runtime& rt) : rt_(rt) {
  registerAppModules(rt_.modules());
  if (!startEntryModule(rt_, EntryModulePath)) throw std::runtime_error("the app package has no entry module");
  rt_.runFrames(OpeningFrames);
  if (shellLabel() != "Main") throw std::runtime_error("the shell did not reach Main but " + shellLabel());
}

std::shared_ptr<Clip> AppDriver::shell() const {
  const auto& kids = rt_.stage()->children();
  return kids.empty() ? nullptr : std::dynamic_pointer_cast<Clip>(kids.front());
}

std::string AppDriver::shellLabel() const {
  auto s = shell();
  return s ? s->currentLabel() : std::string();
}

std::shared_ptr<ExamTimeline> AppDriver::exam() const { return firstInTree<ExamTimeline>(*rt_.stage()); }

AppDriver::Screen AppDriver::screen() const {
  auto e = exam();
  // The enum's values are the exam timeline's frame numbers, so the two must be changed together.
  return e ? static_cast<Screen>(e->currentFrame()) : None;
}

std::shared_ptr<QuestionPage> AppDriver::page() const {
  auto e = exam();
  return e ? firstInTree<QuestionPage>(*e) : nullptr;
}

bool AppDriver::pageContentShown() const {
  auto p = page();
  auto loader = p ? findAs<ContentLoader>(*p, "question") : nullptr;
  return loader && loader->state() == ContentLoader::State::Shown;
}

// The condition is tested before each frame and once more after the last, so a limit of 96 gives
// at most 96 ticks and 97 tests, and no tick runs if it holds at once.
bool AppDriver::waitFor(const std::function<bool()>& done, int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    if (done()) return true;
    rt_.tick();
    rt_.settle();
  }
  return done();
}

bool AppDriver::touchTermButton(const SubjectTerm& term) {
  if (shellLabel() != "Main") return false;
  auto s = shell();
  auto subject = s->childByName(term.termMenuLabel);
  if (!subject || !touch(*subject)) return false;
  pause();
  auto termButton = s->findByName(term.termFrameLabel);
  return termButton && touch(*termButton);
}

bool AppDriver::openExam(const SubjectTerm& term) {
  return touchTermButton(term) &&
         waitFor([this] { return screen() == Answer && pageContentShown(); }, MaxFramesToArrive);
}

bool AppDriver::openStartScreen(const SubjectTerm& term) {
  return touchTermButton(term) && waitFor([this] {
           // The downloader is asked for only on the Start screen, and the wait ends only when it
           // is on frame 3 with its start armed.
           auto d = screen() == Start ? exam()->downloader() : nullptr;
           return d && d->currentFrame() == 3 && d->startArmed();
         }, MaxFramesToArrive);
}

bool AppDriver::leaveExam() {
  if (!touchExamControl("backk")) return false;
  pause();
  auto s = shell();
  // The exam's own back has led to the term menu, and the shell's leads from there to Main. Both
  // buttons are named backk, so this one is looked up inside shellBack.
  auto back = s ? findAs<Container>(*s, "shellBack") : nullptr;
  auto button = back ? back->childByName("backk") : nullptr;
  if (!button || !touch(*button)) return false;
  return waitFor([this] { return shellLabel() == "Main"; }, MaxFramesToArrive);
}

// Sends no touch and gives null when obj or a parent is hidden, or when obj is off the stage or
// has no bounds. Otherwise the result is what the runtime returns for that point, which is not
// checked against obj.
DisplayObject* AppDriver::touch(const DisplayObject& obj) {
  if (!shownChain(obj)) return nullptr;
  auto b = obj.globalBounds();
  if (!b) return nullptr;
  return rt_.touch(b->x + b->w / 2, b->y + b->h / 2);
}

DisplayObject* AppDriver::touchExamControl(const std::string& name) {
  auto e = exam();
  auto c = e ? e->childByName(name) : nullptr;
  return c ? touch(*c) : nullptr;
}

// True says that the button's touch was taken, not that another question is shown.
bool AppDriver::next() {
  if (screen() != Answer || !touchExamControl("nextq_btn")) return false;
  pause();
  return true;
}

bool AppDriver::previous() {
  if (screen() != Answer || !touchExamControl("prevq_btn")) return false;
  pause();
  return true;
}

bool AppDriver::finish() {
  if (screen() != Answer || !touchExamControl("btn_ex")) return false;
  pause();
  return screen() == Results;
}

bool AppDriver::review(int row) {
  if (screen() != Results || !touchExamControl("go" + std::to_string(row))) return false;
  return waitFor([this] { return screen() == Review && pageContentShown(); }, MaxFramesToArrive);
}

bool AppDriver::backToResults() {
  if (screen() != Review || !touchExamControl("backQ")) return false;
  pause();
  return screen() == Results;
}

void AppDriver::pause(int frames) {
  // settle stands between these frames and a last tick, so frames + 1 ticks run in all, and what
  // settle brings in has a frame to take effect.
  rt_.runFrames(frames);
  rt_.settle();
  rt_.tick();
}

std::size_t AppDriver::objectCount() const {
  std::size_t n = 0;
  forEachInTree(*rt_.stage(), [&n](DisplayObject&) { ++n; });
  return n;
}

}  // namespace lumora::drive
