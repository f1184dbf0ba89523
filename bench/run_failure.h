#pragma once
// Failing a run of a repeated benchmark. The library's statistics over
// repetitions need every repetition to report the same iteration count, so a
// failed run still goes through its loop (doing nothing) before it is marked.
#include <benchmark/benchmark.h>

#include <string>

namespace lumora::bench {

// Ends a run that could not set up: an empty loop, then the error.
inline void failRun(benchmark::State& state, const std::string& why) {
  for (auto _ : state) {
  }
  state.SkipWithError(why.c_str());
}

// Collects the first failure met inside the loop, reported once the loop ends.
class RunFailure {
 public:
  void operator()(const std::string& why) {
    if (why_.empty()) why_ = why;
  }
  bool failed() const { return !why_.empty(); }
  void report(benchmark::State& state) const {
    if (failed()) state.SkipWithError(why_.c_str());
  }

 private:
  std::string why_;
};

}  // namespace lumora::bench
