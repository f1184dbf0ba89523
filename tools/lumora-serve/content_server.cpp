/*
 * Runs nginx to serve one folder over HTTPS, with a plain HTTP probe beside it. start() checks the
 * options, opens the paths by the link rule, obtains a certificate and key and puts them in a
 * private folder; tryStart then chooses the ports, writes the configuration, launches nginx and
 * waits until both ports answer. A failure on the way goes through stop(), which also serves the
 * normal end and the destructor. nginx depends on the private folder and the open tree, so it is
 * stopped before either is released.
 */
#include "lumora-serve/content_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "lumora-serve/checked_path.h"
#include "lumora-serve/listen_port.h"
#include "lumora-serve/nginx_config.h"
#include "lumora-serve/nginx_process.h"
#include "lumora-serve/private_folder.h"
#include "lumora-serve/server_identity.h"
#include "lumora-serve/test_certificate.h"
#include "lumora-serve/worker_user.h"
#include "platform/atomic_file.h"

namespace lumora::serve {
namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t MaxPemFileBytes = std::uint64_t{1024} * 1024;
constexpr auto StartTime = 20s;
// A free port found for port 0 may be taken before nginx binds it.
constexpr int StartAttempts = 4;

// Only numeric forms pass, without brackets: "::1" does, "localhost" and "[::1]" do not. The
// buffer has the 16 bytes of an IPv6 address, the larger of the two.
bool isIpAddress(const std::string& s) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, s.c_str(), buf) == 1 || ::inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

// Read through the walk that the link rule checks, then by the descriptor
// found, not by its path again.
std::string readPemFile(const std::filesystem::path& file, const char* what, const LinkRule& rule) {
  const std::string context = std::string("cannot read the ") + what + " " + file.string();
  std::string why;
  std::optional<Bytes> bytes;
  try {
    OwnedFd fd = openChecked(file, rule);
    // openChecked leaves its reason in errno when it returns no descriptor, so it is saved before
    // another call can change it.
    why = std::strerror(errno);
    if (fd) bytes = readFileWhole(descriptorPath(fd.get()), MaxPemFileBytes, &why);
  } catch (const LinkRefused& e) {
    throw std::runtime_error(context + ": " + e.what());
  }
  if (!bytes) throw std::runtime_error(context + " (" + why + ")");
  return std::string(bytes->begin(), bytes->end());
}

// The tree as nginx reaches it: the folder held open at PassedFolderFd, so
// that no rename or link on the tree's path after the start changes what it
// serves, and its path, whatever characters it holds, never reaches nginx's
// configuration.
std::string heldTree() { return descriptorPath(PassedFolderFd); }

// The folder at root, reached by the link rule and held open; throws when
// it is not one.
OwnedFd openTree(const std::filesystem::path& root, const LinkRule& rule) {
  OwnedFd fd;
  try {
    fd = openChecked(root, rule);
  } catch (const LinkRefused& e) {
    throw std::runtime_error("the content root " + root.string() + ": " + e.what());
  }
  struct stat st {};
  // openChecked opens any kind of object, so a path that leads to a regular file is turned away
  // here.
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode))
    throw std::runtime_error("the content root " + root.string() + " is not a folder");
  return fd;
}

// The CA file's folder, held open from the start; the file is written into it
// once nginx listens.
CheckedTarget openCaTarget(const std::filesystem::path& caOut, const LinkRule& rule) {
  try {
    // The catch takes in LinkRefused too, which derives from runtime_error, so both kinds of
    // failure name the CA file.
    return openCheckedTarget(caOut, rule);
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("cannot write the CA file " + caOut.string() + ": " + e.what());
  }
}

// Where the workers' user cannot read the tree, what to do about it.
void requireReadable(int treeFd, const std::filesystem::path& tree, const WorkerUser& user) {
  // An empty result means nothing unreadable was found, and "." stands for the tree itself, which
  // needs no further place in the message.
  const std::string unreadable = firstUnreadable(treeFd, user);
  if (unreadable.empty()) return;
  struct stat st {};
  // The kernel applies the owner's permission bits to the owner and not those for others, so the
  // advice has to name the right set: u+rX when the workers' user owns the tree, otherwise o+rX.
  // The capital X adds search permission to folders without making plain files executable.
  const bool owner = ::fstat(treeFd, &st) == 0 && st.st_uid == user.uid;
  const std::string todo = "let " + user.name + " search its folders and read its files (chmod -R " +
                           (owner ? "u+rX " : "o+rX ") + tree.string() + ")";
  throw std::runtime_error("nginx's workers run as " + user.name + ", who cannot read the content tree " +
                           tree.string() + (unreadable == "." ? "" : " (at " + unreadable + ")") + ": " + todo);
}

// Keeps the value at 1 ms or more: 10 s becomes "10000ms", and 0 becomes "1ms".
std::string nginxTime(std::chrono::milliseconds t) { return std::to_string(std::max<long long>(1, t.count())) + "ms"; }

// A TCP connection to host:port succeeds.
bool accepts(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  // Numeric only, so no name lookup can delay the start.
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return false;
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Shows only that something accepts connections on the port; no TLS or HTTP is spoken. tryStart
  // checks the pid file as well to know that it is nginx.
  bool ok = fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) == 0;
  ::freeaddrinfo(found);
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace

// The process id is kept so that stop() can tell this process from a forked copy.
ContentServer::ContentServer(ServeOptions options) : options_(std::move(options)), owner_(::getpid()) {}

ContentServer::~ContentServer() { stop(); }

void ContentServer::start() {
  if (startCalled_) throw std::logic_error("a content server starts once");
  // Set before the attempt, so an object whose start failed cannot be started again either.
  startCalled_ = true;
  try {
    startOnce();
  } catch (...) {
    // Whatever startOnce had opened, made or launched is released before the caller sees the
    // error.
    stop();
    throw;
  }
}

void ContentServer::startOnce() {
  if (options_.certFile.empty() != options_.keyFile.empty()) {
    throw std::runtime_error("a certificate and its key go together (--cert with --key)");
  }
  if (!options_.certFile.empty() && !options_.caOut.empty()) {
    throw std::runtime_error("--ca-out writes the CA made at start; a given certificate has a CA of its own");
  }
  if (!isIpAddress(options_.bind)) throw std::runtime_error("cannot listen on " + options_.bind + " (not a numeric address)");
  // Where the key will be kept is checked before anything is made.
  TempBase temp = openTempBase(::geteuid());
  if (!temp.unused.empty() && options_.say) options_.say(temp.unused);
  // Started by root, no path given is followed through another user's link.
  const LinkRule rule = linkRuleFor(::geteuid());
  treeFd_ = openTree(options_.root, rule);
  // Opened long before it is needed, so that a CA path that cannot be used fails the start before
  // nginx runs.
  if (!options_.caOut.empty()) {
    CheckedTarget ca = openCaTarget(options_.caOut, rule);
    caFolderFd_ = std::move(ca.folder);
    caName_ = ca.name;
  }
  std::error_code ec;
  // Asks the kernel for the path of the folder actually held, which can differ from the path given
  // when links were followed. Here it serves for messages; nginx gets the descriptor.
  root_ = std::filesystem::read_symlink(descriptorPath(treeFd_.get()), ec);
  if (ec) throw std::runtime_error("cannot name the folder held open for the content root (lumora-serve needs /proc)");
  workerUser_ = workerUserFor(options_.workerAccount);
  requireReadable(treeFd_.get(), root_, workerUser_);

  std::string chain, key;
  if (options_.certFile.empty()) {
    auto names = loopbackSubjectAltNames();
    // A client that connects to the bind address looks for it among the certificate's names.
    if (options_.bind != "127.0.0.1") names.push_back("IP:" + options_.bind);
    auto made = makeTestCertificates(names);
    caPem_ = made.ca.certificatePem;
    chain = made.server.certificatePem;
    key = made.server.privateKeyPem;
  } else {
    chain = readPemFile(options_.certFile, "certificate", rule);
    key = readPemFile(options_.keyFile, "key", rule);
    // A given pair is checked here, so that a bad one is reported as a TLS error before nginx is
    // launched.
    if (std::string error = checkServerIdentity(chain, key); !error.empty()) throw std::runtime_error("TLS: " + error);
  }

  folder_ = std::make_unique<PrivateFolder>(std::move(temp), options_.say);
  folder_->write("server.pem", chain);
  folder_->write("server.key", key);
  bool started = false;
  for (int attempt = 0; attempt < StartAttempts && !started; ++attempt) {
    bool portTaken = false;
    started = tryStart(portTaken);
    // Another attempt helps only where a new port can be chosen. With both ports fixed, the first
    // failure is final; with either one 0, a lost port is tried again, up to four attempts in all.
    bool ephemeral = options_.httpsPort == 0 || options_.probePort == 0;
    if (!started && !(portTaken && ephemeral)) throw std::runtime_error("nginx did not start: " + nginxSays());
  }
  if (!started) throw std::runtime_error("nginx did not start: " + nginxSays());
  // Set only now, so failed() stays false while attempts are still being made.
  started_ = true;
  // Open only when a CA path was given, which the checks above allow only without a given
  // certificate, so caPem_ is filled. A program waiting for this file finds the server already
  // answering.
  if (caFolderFd_) {
    std::string error = writeFileAtomicAt(caFolderFd_.get(), caName_, Bytes(caPem_.begin(), caPem_.end()),
                                          Durability::Durable, options_.caOut);
    if (!error.empty()) throw std::runtime_error("cannot write the CA file: " + error);
  }
}

bool ContentServer::tryStart(bool& portTaken) {
  // Gives back the port to use, the one found when 0 was asked for, or a negative number when the
  // address cannot be used.
  httpsPort_ = checkListenPort(options_.bind, options_.httpsPort);
  if (httpsPort_ < 0) {
    throw std::runtime_error("cannot listen for HTTPS on " + listenAddress(options_.bind, options_.httpsPort) +
                             " (in use, or not an address of this machine)");
  }
  // The probe's port 0 must not land on the HTTPS port just found.
  do {
    probePort_ = checkListenPort(options_.bind, options_.probePort);
  } while (options_.probePort == 0 && probePort_ == httpsPort_);
  // A fixed probe port must differ from the HTTPS port too: with 8443 given for both, the loop
  // ends after one pass and this throws.
  if (probePort_ < 0 || probePort_ == httpsPort_) {
    throw std::runtime_error("cannot listen for probe on " + listenAddress(options_.bind, options_.probePort) +
                             " (in use, or not an address of this machine)");
  }

  SiteValues site;
  site.httpsListen = listenAddress(options_.bind, httpsPort_);
  site.probeListen = listenAddress(options_.bind, probePort_);
  site.serverName = "localhost";
  site.root = heldTree();
  site.rootHeldOpen = true;
  const std::filesystem::path& folder = folder_->path();
  site.certificate = (folder / "server.pem").string();
  site.certificateKey = (folder / "server.key").string();
  site.clientTime = nginxTime(options_.clientTime);
  PrefixValues prefix;
  prefix.folder = folder.string();
  // Left unset when the workers keep the user that nginx is started as.
  if (workerUser_.switches) prefix.user = workerUser_.name + " " + workerUser_.group;
  // An attempt before this one may have left them.
  for (const char* name : {"nginx.conf", "error.log", "nginx.out", "nginx.pid", "nginx.master"}) folder_->removeEntry(name);
  folder_->write("nginx.conf", nginxConfig(prefix, site));
  const OwnedFd output = folder_->create("nginx.out");

  NginxLaunch launch;
  launch.program = options_.nginxProgram;
  launch.prefix = folder;
  launch.config = folder / "nginx.conf";
  launch.errorLog = folder / "error.log";
  launch.output = output.get();
  // The folder that site.root refers to; the two must go together, or the configuration would name
  // a descriptor that nginx does not have.
  launch.folder = treeFd_.get();
  launch.beforeExec = [this](pid_t pid) { folder_->noteServer(pid); };
  nginx_ = std::make_unique<NginxProcess>(launch);

  // nginx writes its pid file once its sockets listen; a connection to each
  // port then shows that they are its and answer.
  const std::string pidLine = std::to_string(nginx_->pid()) + "\n";
  // getaddrinfo takes an IPv6 address without the brackets a URL needs, so "[::1]" becomes "::1".
  const std::string host = hostForUrl().front() == '[' ? hostForUrl().substr(1, hostForUrl().size() - 2) : hostForUrl();
  auto deadline = std::chrono::steady_clock::now() + StartTime;
  while (std::chrono::steady_clock::now() < deadline) {
    // Looked at before the ports, so an nginx that gave up is noticed at once instead of after the
    // full wait. Only a port in use is marked for another attempt.
    if (nginx_->ended()) {
      portTaken = nginxSays().find("Address already in use") != std::string::npos;
      nginx_.reset();
      return false;
    }
    // The pid comes first: before it matches, a connection could be answered by another program
    // that holds the port. Comparing the whole line, newline included, also rules out a file only
    // partly written.
    if (folder_->read("nginx.pid") == pidLine && accepts(host, httpsPort_) && accepts(host, probePort_)) return true;
    std::this_thread::sleep_for(10ms);
  }
  nginx_.reset();
  // Thrown rather than returned as false, so a start that timed out is not tried again.
  throw std::runtime_error("nginx did not listen within " + std::to_string(StartTime.count()) + " s: " + nginxSays());
}

// Gathers nginx's grave messages, each line once. The output file is read only when the log has
// none, and without a private folder there is nothing to read, which gives the fixed text.
std::string ContentServer::nginxSays() const {
  std::string said;
  for (const char* file : {"error.log", "nginx.out"}) {
    std::istringstream lines(folder_ ? folder_->read(file) : std::string());
    for (std::string line; std::getline(lines, line);) {
      for (const char* level : {"[emerg]", "[alert]", "[crit]"})
        if (line.find(level) != std::string::npos && said.find(line) == std::string::npos) said += line + "\n";
    }
    if (!said.empty()) break;
  }
  if (said.empty()) return "it ended without a message";
  said.pop_back();
  return said;
}

void ContentServer::stop() {
  // A forked copy of this process leaves its parent's server alone.
  if (owner_ != ::getpid()) return;
  // Cleared first, so that failed() does not take an nginx stopped on purpose for one that died.
  started_ = false;
  // nginx has to be gone before its folder and the tree's descriptor are released. Each step does
  // nothing when there is nothing to release, so repeated calls and a half-finished start are
  // fine.
  if (nginx_) nginx_->stop();
  nginx_.reset();
  folder_.reset();
  treeFd_ = OwnedFd();
  caFolderFd_ = OwnedFd();
}

std::filesystem::path ContentServer::privateFolder() const { return folder_ ? folder_->path() : std::filesystem::path(); }

// True only for an nginx that ended after a complete start; a failure during the start is thrown
// by start() instead.
bool ContentServer::failed() const { return started_ && nginx_ && nginx_->ended(); }

std::string ContentServer::failure() const { return nginxSays(); }

std::string ContentServer::hostForUrl() const {
  // A server on every address is reached on loopback.
  if (options_.bind == "0.0.0.0") return "127.0.0.1";
  // In a URL an IPv6 address stands in brackets, or its colons would be read as the start of the
  // port.
  if (options_.bind == "::") return "[::1]";
  if (options_.bind.find(':') != std::string::npos) return "[" + options_.bind + "]";
  return options_.bind;
}

std::string ContentServer::baseUrl() const { return "https://" + hostForUrl() + ":" + std::to_string(httpsPort()); }

// Plain HTTP, so the probe can be asked without trusting the certificate.
std::string ContentServer::probeUrl() const {
  return "http://" + hostForUrl() + ":" + std::to_string(probePort()) + "/probe";
}

std::string ContentServer::readyLine() const { return "lumora-serve: " + baseUrl() + " (probe " + probeUrl() + ")"; }

}  // namespace lumora::serve
