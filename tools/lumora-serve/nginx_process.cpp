#include "lumora-serve/nginx_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "lumora-serve/owned_fd.h"

namespace lumora::serve {
namespace {

// A copy of fd numbered above every descriptor the child is handed, so that
// no dup2 there lands on the source of another one, nor on itself (which
// would keep close-on-exec): our own stdio may have been closed, and then
// the files opened for nginx's took its numbers.
int aboveHanded(int fd) {
  if (fd >= 0) return ::fcntl(fd, F_DUPFD_CLOEXEC, PassedFolderFd + 1);
  errno = EBADF;
  return -1;
}

// The kernel reaps a child itself where SIGCHLD is ignored or has
// SA_NOCLDWAIT, as a parent may have left it to us: the master's number
// would then be freed, and its group's number could be taken, before we have
// killed what is left of the group. We reap our children ourselves.
void reapChildrenOurselves() {
  struct sigaction now {};
  if (::sigaction(SIGCHLD, nullptr, &now) != 0) return;
  if (now.sa_handler != SIG_IGN && (now.sa_flags & SA_NOCLDWAIT) == 0) return;
  if (now.sa_handler == SIG_IGN) now.sa_handler = SIG_DFL;
  now.sa_flags &= ~SA_NOCLDWAIT;
  ::sigaction(SIGCHLD, &now, nullptr);
}

// The child between fork and exec: only async-signal-safe calls. Any failure
// is written to report as an errno before the child exits.
[[noreturn]] void becomeNginx(pid_t parent, int go, int input, int output, int report, int folder, const char* program,
                              char** argv) {
  // A session of its own, with no controlling terminal: nothing nginx starts
  // can open the terminal of whoever started us, nor get its signals.
  ::setsid();
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have died before the line above: then nobody would stop us.
  if (::getppid() != parent) ::_exit(127);
  // The parent's word that it has noted us; its end without one closes the pipe.
  char word = 0;
  ssize_t heard;
  do {
    heard = ::read(go, &word, 1);
  } while (heard < 0 && errno == EINTR);
  if (heard != 1) ::_exit(127);
  struct sigaction dflt {};
  dflt.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dflt, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  constexpr int ReportFd = 3;
  static_assert(ReportFd < PassedFolderFd);
  bool ok = ::dup2(input, STDIN_FILENO) >= 0 && ::dup2(output, STDOUT_FILENO) >= 0 &&
            ::dup2(output, STDERR_FILENO) >= 0 && ::dup2(report, ReportFd) >= 0 &&
            ::fcntl(ReportFd, F_SETFD, FD_CLOEXEC) == 0;
  if (ok) ok = folder < 0 ? ::close(PassedFolderFd) == 0 || errno == EBADF : ::dup2(folder, PassedFolderFd) >= 0;
  // Nothing else of ours (sockets, files of the tests) is nginx's.
  if (ok) ok = ::close_range(PassedFolderFd + 1, UINT_MAX, 0) == 0;
  if (ok) ::execv(program, argv);
  int error = errno;
  ssize_t written = ::write(ReportFd, &error, sizeof error);
  (void)written;
  ::_exit(127);
}

}  // namespace

NginxProcess::NginxProcess(const NginxLaunch& launch) {
  // Everything the child needs is made before fork.
  std::vector<std::string> argvText{launch.program,          "-p", launch.prefix.string() + "/", "-c",
                                    launch.config.string(),   "-e", launch.errorLog.string()};
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  OwnedFd input(aboveHanded(OwnedFd(::open("/dev/null", O_RDONLY | O_CLOEXEC)).get()));
  OwnedFd output(aboveHanded(launch.output));
  OwnedFd folder(aboveHanded(launch.folder));
  int pipeFds[2] = {-1, -1};
  if (!input || !output || (launch.folder >= 0 && !folder) || ::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot prepare to run nginx: ") + std::strerror(errno));
  OwnedFd reportRead(pipeFds[0]), reportWrite(aboveHanded(OwnedFd(pipeFds[1]).get()));
  if (!reportWrite || ::pipe2(pipeFds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot prepare to run nginx: ") + std::strerror(errno));
  OwnedFd goRead(pipeFds[0]), goWrite(pipeFds[1]);

  parent_ = ::getpid();
  reapChildrenOurselves();
  pid_ = ::fork();
  if (pid_ == 0)
    becomeNginx(parent_, goRead.get(), input.get(), output.get(), reportWrite.get(), folder.get(), launch.program.c_str(),
                argv.data());
  if (pid_ < 0) throw std::runtime_error(std::string("cannot run nginx: fork: ") + std::strerror(errno));
  reportWrite = OwnedFd();
  goRead = OwnedFd();
  try {
    if (launch.beforeExec) launch.beforeExec(pid_);
    const char word = 1;
    if (::write(goWrite.get(), &word, 1) != 1)
      throw std::runtime_error(std::string("cannot run nginx: ") + std::strerror(errno));
  } catch (...) {
    goWrite = OwnedFd();  // the child hears no word, and ends
    reap();
    throw;
  }
  goWrite = OwnedFd();

  // Nothing arrives once exec has closed the pipe; an errno if it failed.
  int error = 0;
  ssize_t got;
  do {
    got = ::read(reportRead.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof error)) {
    reap();
    throw std::runtime_error("cannot run nginx (" + launch.program + "): " + std::strerror(error) +
                             "; lumora-serve needs Debian's nginx-light");
  }
}

NginxProcess::~NginxProcess() { stop(); }

NginxProcess::Master NginxProcess::look(bool block) {
  siginfo_t info{};
  int r;
  do {
    r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT | (block ? 0 : WNOHANG));
  } while (r < 0 && errno == EINTR);
  // Reaped by a wait for any child elsewhere in this process: its number, and
  // its group's, may be another's already.
  if (r < 0) return Master::Gone;
  return info.si_pid == pid_ ? Master::Ended : Master::Running;
}

void NginxProcess::reap() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
}

bool NginxProcess::ended() { return ::getpid() == parent_ && pid_ > 0 && look(false) != Master::Running; }

void NginxProcess::stop(std::chrono::milliseconds grace) {
  // A forked copy of this process leaves its parent's nginx alone.
  if (pid_ <= 0 || ::getpid() != parent_) return;
  // Each kill below follows a look that found the master running or ended
  // but not reaped: as only we reap it, its number and its group are still
  // its own when the signal is sent.
  if (look(false) == Master::Running) {
    ::kill(pid_, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + grace;
    while (look(false) == Master::Running && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (look(false) == Master::Running) ::kill(-pid_, SIGKILL);
    look(true);
  }
  // Whatever is left of the group (the workers of a master that did not stop
  // them): the master's zombie still holds the group's number.
  if (look(false) == Master::Ended) {
    ::kill(-pid_, SIGKILL);
    reap();
  }
  pid_ = -1;
}

}  // namespace lumora::serve
