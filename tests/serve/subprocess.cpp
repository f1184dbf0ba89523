/*
 * Starts a child program with fork and exec, collects its stdout through a pipe and reaps it by
 * polling. The constructor keeps only the read end of the pipe, which readLine polls and gathers
 * into buffered_. wait is the one place that calls waitpid, and it stores the result in status_;
 * running, signal and the destructor go through it, so the pid is signalled only while the child
 * is still unreaped.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

namespace lumora::serve_test {

Subprocess::Subprocess(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& stderrFile, const ChildSetup& setup) {
  // Everything the child needs is made before fork: after it, only calls
  // that are safe in a copy of a threaded process.
  std::vector<std::string> argvText{program};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(argvText.size() + 1);
  for (auto& a : argvText) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeFds[2];
  // Close-on-exec keeps these descriptors out of the program; the copies dup2 makes on stdout and
  // stderr lack the flag and survive.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  int errFd = ::open(stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (errFd < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    throw std::runtime_error("cannot open " + stderrFile.string());
  }
  pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, no death signal would come, so a changed parent
    // pid ends the child here.
    if (::getppid() != parent) ::_exit(127);
    // The child gets default signal handling, but for what it is set up with.
    sigset_t mask;
    sigemptyset(&mask);
    for (int sig : setup.blocked) sigaddset(&mask, sig);
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
    for (int sig : setup.ignored) ::signal(sig, SIG_IGN);
    // setsid must come first, since only a session leader without a controlling terminal can take
    // one.
    if (setup.terminal >= 0 &&
        (::setsid() < 0 || ::ioctl(setup.terminal, TIOCSCTTY, 0) != 0 || ::dup2(setup.terminal, STDIN_FILENO) < 0))
      ::_exit(127);
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::dup2(errFd, STDERR_FILENO);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  ::close(errFd);
  if (pid_ < 0) {
    ::close(pipeFds[0]);
    throw std::runtime_error("fork");
  }
  out_ = pipeFds[0];
}

Subprocess::~Subprocess() {
  // Asked to end first, as a user would stop it, so that a run cleans up
  // after itself (lumora-serve removes its private folder); killed only if
  // it does not end in time.
  if (running()) {
    ::kill(pid_, SIGTERM);
    if (!wait(StopGrace)) {
      ::kill(pid_, SIGKILL);
      wait(std::chrono::seconds(10));
    }
  }
  if (out_ >= 0) ::close(out_);
}

std::optional<std::string> Subprocess::readLine(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Looked at before polling: when one read brings two lines, the second call returns at once,
    // even with a timeout of zero.
    if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char chunk[4096];
    ssize_t n = ::read(out_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // At end of output an unterminated last line stays in buffered_ and is not returned.
    if (n <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(n));
  }
}

void Subprocess::signal(int sig) {
  if (running()) ::kill(pid_, sig);
}

std::optional<int> Subprocess::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Exit code 3 gives 3; death by SIGKILL, signal 9, gives 128 + 9 = 137.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (r < 0) {
      status_ = -1;
      break;
    }
    // Checked after waitpid, so a timeout of zero still polls once, which running relies on.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

bool Subprocess::running() { return pid_ > 0 && !wait(std::chrono::milliseconds(0)); }

}  // namespace lumora::serve_test
