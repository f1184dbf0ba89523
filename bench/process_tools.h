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

// This process's resident set now (/proc/self/statm) and at its peak (getrusage).
std::uint64_t residentBytes();
std::uint64_t peakResidentBytes();

// Runs fn in a forked child and returns the numbers it gives back; nullopt
// when the child failed or died. The child never returns into the caller.
std::optional<std::vector<double>> inChildProcess(const std::function<std::vector<double>()>& fn);

inline constexpr double MiB = 1024.0 * 1024.0;

}  // namespace lumora::bench
