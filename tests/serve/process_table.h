#pragma once
// Processes as /proc shows them: what a process has started, and whether a
// process still runs. For the tests that check that no nginx outlives
// lumora-serve.
#include <sys/types.h>

#include <string>
#include <vector>

namespace lumora::serve_test {

// The live processes whose parent is parent.
std::vector<pid_t> childrenOf(pid_t parent);
// True while pid exists and is not a zombie.
bool isRunning(pid_t pid);
// Its command line, arguments joined by spaces; empty when it is gone.
std::string commandLine(pid_t pid);

}  // namespace lumora::serve_test
