#pragma once
// Other programs and other processes for the benchmarks: running a peer
// program to its end, this process's resident memory, and work done in a
// forked child so that what it allocates is measured apart from the rest of
// the run.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumora::bench {

// Runs the program (found on PATH, no shell) with its output thrown away;
// returns its exit status, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& argv);
// The same, keeping what the program wrote on its standard output.
int runProgram(const std::vector<std::string>& argv, std::string& output);

// This process's resident set now (/proc/self/statm) and at its peak (getrusage).
std::uint64_t residentBytes();
std::uint64_t peakResidentBytes();

// Runs fn in a forked child and returns the numbers it gives back; nullopt
// when the child failed or died. The child never returns into the caller.
std::optional<std::vector<double>> inChildProcess(const std::function<std::vector<double>()>& fn);

// Many children that start together: each runs `prepare`, which returns the
// work to time; once every child is prepared, all are let go at once.
struct ChildrenAtOnce {
  std::vector<std::optional<std::vector<double>>> results;  // nullopt where a child failed
  double seconds = 0;  // from the go until the last child reported
};
using TimedWork = std::function<std::vector<double>()>;
ChildrenAtOnce inChildProcessesAtOnce(int count, const std::function<TimedWork()>& prepare);

inline constexpr double MiB = 1024.0 * 1024.0;

}  // namespace lumora::bench
