#pragma once
// Processes as /proc shows them: what a process has started, and whether a
// process still runs. For the tests that check that no nginx outlives
// lumora-serve.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace lumora::serve_test {

// The live processes whose parent is parent.
std::vector<pid_t> childrenOf(pid_t parent);
// True while pid exists and is not a zombie.
bool isRunning(pid_t pid);
// True while pid has ended but is not reaped yet.
bool isZombie(pid_t pid);
// Its command line, arguments joined by spaces; empty when it is gone.
std::string commandLine(pid_t pid);
// Its real, effective, saved and filesystem user ids; empty when it is gone.
std::vector<uid_t> userIds(pid_t pid);
// Where a process stands: its process group, its session, and its
// controlling terminal (0: none).
struct ProcessPlace {
  pid_t group = 0;
  pid_t session = 0;
  long terminal = 0;
};
// nullopt when it is gone or a zombie.
std::optional<ProcessPlace> placeOf(pid_t pid);
// The nginx masters among parent's children whose command line names
// folder, each followed by its workers.
std::vector<pid_t> nginxOf(pid_t parent, const std::string& folder);
// The nginx processes the lumora-serve command serve started: its master,
// then the workers.
std::vector<pid_t> nginxOfCommand(pid_t serve);

}  // namespace lumora::serve_test
