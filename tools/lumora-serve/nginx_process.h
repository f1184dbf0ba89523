#pragma once
// nginx run in the foreground as a child of this process, in a process group
// of its own (a terminal's Ctrl-C reaches us, and we stop it in order). The
// child gets SIGTERM when the thread that started it ends, whichever way this
// process ends (PR_SET_PDEATHSIG), and nginx's master stops its workers before
// it exits: start it from the main thread, so that no nginx outlives us.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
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
  std::filesystem::path output;    // its stdout and stderr
  // An open folder handed to nginx (and so to its workers) as PassedFolderFd;
  // -1: none.
  int folder = -1;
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
  bool hasEnded(bool block);
  void reap();

  pid_t parent_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool reapedElsewhere_ = false;
};

}  // namespace lumora::serve
