#include "download_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace lumora::testing {

int closedLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    throw std::runtime_error("no loopback port");
  ::close(fd);  // bound, never listened on: connections to it are refused
  return ntohs(a.sin_port);
}

ContentFile fileNamed(const SubjectTerm& term, const std::string& name) {
  for (const auto& f : contentFileList(term))
    if (f.name() == name) return f;
  throw std::logic_error("no file " + name + " in " + term.title);
}

serve::ContentServer& ServedDownload::startLumoraServe(const std::filesystem::path& served) {
  tree = served;
  serve::ServeOptions o;
  o.root = served;
  o.httpsPort = 0;
  o.probePort = 0;
  o.caOut = dir.path() / "lumora-serve-ca.pem";
  lumoraServe = std::make_unique<serve::ContentServer>(o);
  lumoraServe->start();
  t->setSetting(settings::CaFile, o.caOut.string());
  t->setSetting(settings::ContentServerBase, lumoraServe->baseUrl());
  t->setSetting(settings::ProbeAddress, lumoraServe->probeUrl());
  return *lumoraServe;
}

ScriptedContentServer& ServedDownload::startScripted(const std::filesystem::path& served) {
  startLumoraServe(served);
  scripted = std::make_unique<ScriptedContentServer>(served);
  const auto ca = dir.path() / "scripted-ca.pem";
  const std::string& pem = scripted->caCertificatePem();
  if (!writeFileAtomic(ca, Bytes(pem.begin(), pem.end())).empty()) throw std::runtime_error("cannot write the CA");
  t->setSetting(settings::CaFile, ca.string());
  t->setSetting(settings::ContentServerBase, scripted->baseUrl());
  return *scripted;
}

std::filesystem::path ServedDownload::ownTree(const SubjectTerm& term) {
  auto root = dir.path() / (std::string("tree-") + term.serverFolder);
  copyPoolTree(term, root);
  return root;
}

std::shared_ptr<ExamStandIn> ServedDownload::openStartScreen(const SubjectTerm& term) {
  auto exam = showStandIn(t, term);
  t->runFrames(2);
  auto d = exam->downloader();
  EXPECT_NE(d, nullptr) << "the check moved the exam on";
  if (d) {
    EXPECT_EQ(d->currentFrame(), 3);
    EXPECT_TRUE(d->startArmed());
  }
  return exam;
}

bool ServedDownload::tickUntil(const std::function<bool()>& done, int maxTicks) {
  for (int i = 0; i < maxTicks; ++i) {
    if (done()) return true;
    t->tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

const ContentFileSlot& ServedDownload::slotOf(const ContentDownloader& d, const std::string& name) {
  for (const auto& s : d.slots())
    if (s.file.name() == name) return s;
  throw std::logic_error("no slot " + name);
}

bool ServedDownload::nextCheckPasses(const SubjectTerm& term) {
  auto exam = showStandIn(t, term);
  t->tick();
  bool passed = exam->currentFrame() == 2;
  t->stage()->removeChild(*exam);
  return passed;
}

}  // namespace lumora::testing
