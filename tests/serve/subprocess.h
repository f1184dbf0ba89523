#pragma once
// A child process for the tests: its stdout on a pipe read line by line, its
// stderr in a file. It is killed if the test process dies. The destructor
// stops it if it still runs: SIGTERM, then SIGKILL once StopGrace has passed.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumora::serve_test {

// What the child starts with besides default signal handling.
struct ChildSetup {
  std::vector<int> ignored;  // signals set to SIG_IGN, as a parent may leave them
  std::vector<int> blocked;  // signals in its mask
  // A terminal (the far end of a pty) made its controlling terminal and its
  // stdin, in a session of its own; -1: none.
  int terminal = -1;
};

class Subprocess {
 public:
  // How long the destructor waits after SIGTERM before it sends SIGKILL.
  static constexpr std::chrono::seconds StopGrace{10};

  // Runs program with args (argv[0] is program); throws when it cannot start.
  Subprocess(const std::string& program, const std::vector<std::string>& args, const std::filesystem::path& stderrFile,
             const ChildSetup& setup = {});
  ~Subprocess();
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  // The next line of stdout without its newline; nullopt at end of output or timeout.
  std::optional<std::string> readLine(std::chrono::milliseconds timeout);
  void signal(int sig);
  // The exit status, or 128 + the signal that ended it; nullopt if it still
  // runs after timeout.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  bool running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string buffered_;
  std::optional<int> status_;
};

}  // namespace lumora::serve_test
