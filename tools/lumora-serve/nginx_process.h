#pragma once
// nginx run in the foreground as a child of this process, in a process group
// of its own (a terminal's Ctrl-C reaches us, and we stop it in order). The
// child gets SIGTERM when the thread that started it ends, whichever way this
// process ends (PR_SET_PDEATHSIG), and nginx's master stops its workers before
// it exits: start it from the main thread, so that no nginx outlives us.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

namespace lumora::serve {

struct NginxLaunch {
  std::string program = "/usr/sbin/nginx";
  std::filesystem::path prefix;  // nginx -p
  std::filesystem::path config;  // nginx -c
  std::filesystem::path errorLog;  // nginx -e: where it writes before it reads its configuration
  std::filesystem::path output;    // its stdout and stderr
};

class NginxProcess {
 public:
  // Throws std::runtime_error when the program cannot be run.
  explicit NginxProcess(const NginxLaunch& launch);
  ~NginxProcess();  // stop()
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;

  pid_t pid() const { return pid_; }
  // True once the master has ended (it is reaped then).
  bool ended();
  // Fast shutdown (SIGTERM: the master stops its workers and exits); after
  // grace, the whole process group is killed. Idempotent.
  void stop(std::chrono::milliseconds grace = std::chrono::seconds(10));

 private:
  bool reap(bool block);

  pid_t parent_ = -1;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace lumora::serve
