#pragma once
// nginx run in the foreground as a child of this process.
//
// It runs in a session of its own with no controlling terminal: a
// terminal's Ctrl-C and hangup reach us, and we stop it in order.
//
// It gets SIGTERM when the thread that started it ends, however this
// process ends (PR_SET_PDEATHSIG), and its master then stops its workers.
// Start it from the main thread, so that no nginx outlives us.
//
// Only we reap the master. Starting it undoes SIGCHLD ignored or
// SA_NOCLDWAIT, with which the kernel would reap it, and no other part of
// the process may wait for any child (wait(), waitpid(-1)). Until we reap
// it, its number, and so its group's, cannot be another's.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace lumora::serve {

// The descriptor number at which nginx finds NginxLaunch::folder.
inline constexpr int PassedFolderFd = 4;

// A descriptor of this process by path: the open file itself, not a name
// that is looked up again.
inline std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

struct NginxLaunch {
  std::string program = "/usr/sbin/nginx";
  std::filesystem::path prefix;  // nginx -p
  std::filesystem::path config;  // nginx -c
  std::filesystem::path errorLog;  // nginx -e: where it writes before it reads its configuration
  int output = -1;                 // its stdout and stderr: an open file, not taken over
  // An open folder handed to nginx (and so to its workers) as PassedFolderFd;
  // -1: none.
  int folder = -1;
  // Called with nginx's pid before nginx runs: the child waits for it to
  // return, and does not run at all when it throws (the exception is passed on).
  std::function<void(pid_t)> beforeExec;
};

class NginxProcess {
 public:
  // Throws std::runtime_error when the program cannot be run.
  explicit NginxProcess(const NginxLaunch& launch);
  ~NginxProcess();  // stop()
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;

  pid_t pid() const { return pid_; }
  // True once the master has ended. It is not reaped before stop(): while
  // its zombie holds the pid, no other process or group can take that number.
  bool ended();
  // Fast shutdown (SIGTERM: the master stops its workers and exits); after
  // grace, the whole process group is killed. Whatever is left of the group
  // is killed before the master is reaped. Idempotent.
  void stop(std::chrono::milliseconds grace = std::chrono::seconds(10));

 private:
  enum class Master { Running, Ended, Gone };  // Ended: not reaped yet
  // Looked up anew each time, never remembered: whether the master still
  // holds its number is what makes a signal to its group safe.
  Master look(bool block);
  void reap();

  pid_t parent_ = -1;
  pid_t pid_ = -1;
};

}  // namespace lumora::serve
