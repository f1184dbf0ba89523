// Memory over a long session, in a child process of its own: the resident
// set after 200 term visits (every pool in turn, each with ten next and
// previous steps: 2,000 in all) against the same after the first visit.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "bench_app.h"
#include "process_tools.h"

namespace lumora::bench {
namespace {

constexpr int Visits = 200;
constexpr int StepsPerVisit = 10;

// One visit: the term's exam from "Main", five steps on and five back, and back to "Main".
void visit(drive::AppDriver& app, int n) {
  const SubjectTerm& term = allSubjectTerms()[static_cast<std::size_t>(n) % allSubjectTerms().size()];
  if (!app.openExam(term)) throw std::runtime_error(std::string("cannot open ") + term.title);
  for (int s = 0; s < StepsPerVisit; ++s) {
    bool moved = s < StepsPerVisit / 2 ? app.next() : app.previous();
    if (!moved || !app.pageContentShown()) throw std::runtime_error("a step did not show its page");
  }
  if (!app.leaveExam()) throw std::runtime_error("cannot leave the exam");
}

void BM_MemoryAfterVisits(benchmark::State& state) {
  std::optional<std::vector<double>> measured;
  for (auto _ : state) {
    measured = inChildProcess([] {
      std::vector<const SubjectTerm*> every;
      for (const auto& t : allSubjectTerms()) every.push_back(&t);
      BenchApp b(BenchAppOptions{every, "", "", ""});
      visit(b.app(), 0);
      double afterOne = static_cast<double>(residentBytes());
      for (int v = 1; v < Visits; ++v) visit(b.app(), v);
      double afterAll = static_cast<double>(residentBytes());
      return std::vector<double>{afterOne, afterAll, static_cast<double>(b.app().objectCount())};
    });
  }
  if (!measured) return state.SkipWithError("the child run failed");
  state.counters["after_one_MiB"] = (*measured)[0] / MiB;
  state.counters["after_all_MiB"] = (*measured)[1] / MiB;
  state.counters["growth_MiB"] = ((*measured)[1] - (*measured)[0]) / MiB;
  state.counters["visits"] = Visits;
  state.counters["steps"] = Visits * StepsPerVisit;
}
BENCHMARK(BM_MemoryAfterVisits)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora::bench
