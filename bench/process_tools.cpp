/*
 * Runs work outside the benchmark process and brings back its result. A peer program is spawned
 * and yields its exit code and, if wanted, its output, while a function runs in a forked child
 * that sends its numbers through a pipe as a count followed by raw doubles. The parent accepts
 * those numbers only if the whole message arrived and the child exited with 0. The variant for
 * many children adds a second pipe to each, so that all finish preparing before the clock starts.
 * The memory readings concern the calling process, so a child must take its own.
 */
#include "process_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <fstream>

extern char** environ;

namespace lumora::bench {

namespace {

// Spawns the program with its standard output on outFd (/dev/null when -1) and
// waits for it; with readFd set, reads the output from there first.
int spawnAndWait(const std::vector<std::string>& argv, int outFd, int readFd, std::string* output) {
  // The pointers borrow from argv, which must name at least the program, and the list ends with a
  // null pointer as the spawn call expects.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd < 0) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, readFd);
  }
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go before the read loop, or the loop would never see
  // end of file.
  if (outFd >= 0) close(outFd);
  if (rc != 0) {
    if (readFd >= 0) close(readFd);
    return -1;
  }
  // Reading comes before waiting: a program that fills the pipe blocks until someone drains it, so
  // waiting first could hang both sides.
  if (readFd >= 0) {
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(readFd, buf, sizeof buf)) > 0) output->append(buf, static_cast<std::size_t>(n));
    close(readFd);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A program ended by a signal has no exit code and gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runProgram(const std::vector<std::string>& argv) { return spawnAndWait(argv, -1, -1, nullptr); }

int runProgram(const std::vector<std::string>& argv, std::string& output) {
  int fds[2];
  // Close-on-exec keeps both pipe ends out of the program, while the duplicate made as its
  // standard output stays open. What is read is appended to output, not put in its place.
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  return spawnAndWait(argv, fds[1], fds[0], &output);
}

// The second field of statm counts pages, so 2560 pages of 4096 bytes give 10 MiB. If the file
// cannot be read the result is 0.
std::uint64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::uint64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
}

std::uint64_t peakResidentBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
}

std::optional<std::vector<double>> inChildProcess(const std::function<std::vector<double>()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Text still buffered here would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    close(fds[0]);
    int code = 1;
    try {
      std::vector<double> out = fn();
      std::size_t n = out.size();
      if (write(fds[1], &n, sizeof n) == sizeof n &&
          write(fds[1], out.data(), n * sizeof(double)) == static_cast<ssize_t>(n * sizeof(double)))
        code = 0;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "bench child: %s\n", e.what());
    }
    _exit(code);  // no destructors of the parent's objects run here
  }
  // With this end closed, a child that dies early makes the read below return 0 instead of
  // blocking.
  close(fds[1]);
  std::size_t n = 0;
  std::vector<double> out;
  // The bound keeps a bad count from driving the resize. A count of 0 is valid and returns an
  // empty vector, not nullopt.
  bool ok = read(fds[0], &n, sizeof n) == sizeof n && n < 1024;
  if (ok) {
    out.resize(n);
    ok = read(fds[0], out.data(), n * sizeof(double)) == static_cast<ssize_t>(n * sizeof(double));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

namespace {

bool writeAll(int fd, const void* data, std::size_t n) {
  return write(fd, data, n) == static_cast<ssize_t>(n);
}

// A pipe may hand over fewer bytes than asked, so this loops until n are in; end of file, as when
// the child has died, gives false.
bool readAll(int fd, void* data, std::size_t n) {
  auto* p = static_cast<char*>(data);
  while (n > 0) {
    ssize_t got = read(fd, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

struct Child {
  pid_t pid = -1;
  int report = -1;  // child to parent: a ready byte, then its numbers
  int go = -1;      // parent to child: the go byte
};

// In the child: prepare, say ready, wait for the go, run, report. Never returns.
[[noreturn]] void runChild(const std::function<TimedWork()>& prepare, int report, int go) {
  // Stays 1 until the numbers are fully written, so an exception or a go pipe closed without its
  // byte ends the child as failed.
  int code = 1;
  try {
    TimedWork work = prepare();
    char byte = 'r';
    if (writeAll(report, &byte, 1) && readAll(go, &byte, 1)) {
      std::vector<double> out = work();
      work = nullptr;  // what it holds (a data folder) goes now: _exit runs no destructors
      std::size_t n = out.size();
      if (writeAll(report, &n, sizeof n) && writeAll(report, out.data(), n * sizeof(double))) code = 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench child: %s\n", e.what());
  }
  _exit(code);
}

}  // namespace

// If a pipe or fork fails, the children already made still run and the rest stay nullopt: with
// count 8 and the sixth fork failing, results 5 to 7 are empty.
ChildrenAtOnce inChildProcessesAtOnce(int count, const std::function<TimedWork()>& prepare) {
  ChildrenAtOnce out;
  out.results.resize(static_cast<std::size_t>(count));
  std::vector<Child> children;
  std::fflush(nullptr);
  for (int i = 0; i < count; ++i) {
    int report[2], go[2];
    if (pipe(report) != 0) break;
    if (pipe(go) != 0) {
      close(report[0]);
      close(report[1]);
      break;
    }
    pid_t pid = fork();
    if (pid == 0) {
      close(report[0]);
      close(go[1]);
      // A go end inherited from the parent and kept open here would stop an earlier child from
      // seeing its pipe close.
      for (const auto& c : children) {  // the pipes of the children before
        close(c.report);
        close(c.go);
      }
      runChild(prepare, report[1], go[0]);
    }
    close(report[1]);
    close(go[0]);
    if (pid < 0) {
      close(report[0]);
      close(go[1]);
      break;
    }
    children.push_back({pid, report[0], go[1]});
  }

  // Waits for each child in turn, so the loop ends when the slowest is prepared; one whose prepare
  // threw closes its pipe and stays false.
  std::vector<bool> ready(children.size(), false);
  for (std::size_t i = 0; i < children.size(); ++i) {
    char byte = 0;
    ready[i] = readAll(children[i].report, &byte, 1);
  }
  auto started = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < children.size(); ++i) {
    char byte = 'g';
    if (ready[i]) writeAll(children[i].go, &byte, 1);
    close(children[i].go);
  }
  // Reading in index order is enough, as a child that finishes early leaves its numbers in its own
  // pipe.
  for (std::size_t i = 0; i < children.size(); ++i) {
    std::size_t n = 0;
    std::vector<double> numbers;
    bool ok = ready[i] && readAll(children[i].report, &n, sizeof n) && n < 1024;
    if (ok) {
      numbers.resize(n);
      ok = readAll(children[i].report, numbers.data(), n * sizeof(double));
    }
    if (ok) out.results[i] = std::move(numbers);
  }
  // Taken before the children are reaped, so their exit is not timed, though releasing the work
  // is, since that precedes the report.
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  for (const auto& c : children) {
    close(c.report);
    int status = 0;
    waitpid(c.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      out.results[static_cast<std::size_t>(&c - children.data())].reset();
  }
  return out;
}

}  // namespace lumora::bench
