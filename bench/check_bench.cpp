// The start-up check of a full term against sha256sum over the same files.
#include <benchmark/benchmark.h>

#include "bench_content.h"
#include "common/content_files.h"
#include "download/content_downloader.h"
#include "download/content_presence.h"
#include "process_tools.h"
#include "run_failure.h"

namespace lumora::bench {
namespace {

constexpr int Repeats = 5;

// The check of the largest pool's whole list (78 files: Science, term 2).
void BM_StartupCheck(benchmark::State& state) {
  testing::TempDir dir;
  const auto& term = *findSubjectTerm("Scienc_02");
  installPool(dir.path(), term);
  Runtime rt(benchConfig(dir.path()));
  auto downloader = std::make_shared<ContentDownloader>(term);
  for (auto _ : state) {
    downloader->checkContent();
    benchmark::DoNotOptimize(downloader.get());
  }
  state.counters["files"] = static_cast<double>(contentFileList(term).size());
}
BENCHMARK(BM_StartupCheck)->Repetitions(Repeats)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The peer: sha256sum over the same 78 files, as one process.
void BM_Sha256sumPeer(benchmark::State& state) {
  testing::TempDir dir;
  const auto& term = *findSubjectTerm("Scienc_02");
  std::vector<std::string> argv{"sha256sum"};
  for (const auto& p : installPool(dir.path(), term)) argv.push_back(p.string());
  RunFailure failure;
  for (auto _ : state)
    if (runProgram(argv) != 0) failure("sha256sum failed");
  failure.report(state);
}
BENCHMARK(BM_Sha256sumPeer)->Repetitions(Repeats)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void growthArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("files")->Arg(10)->Arg(40)->Arg(78);
  b->Repetitions(Repeats)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
}

// How the check grows with the list: the first 10, 40 and 78 files of the
// largest pool, each test as the check makes it, beside sha256sum over the same files.
void BM_StartupCheckGrowth(benchmark::State& state) {
  testing::TempDir dir;
  const auto& term = *findSubjectTerm("Scienc_02");
  installPool(dir.path(), term);
  Runtime rt(benchConfig(dir.path()));
  auto files = contentFileList(term);
  files.resize(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    for (const auto& f : files) {
      bool present = contentPresentAt(term, f, contentPath(FirstStorageRoot, term, f));
      benchmark::DoNotOptimize(present);
    }
  }
}
BENCHMARK(BM_StartupCheckGrowth)->Apply(growthArgs);

void BM_Sha256sumPeerGrowth(benchmark::State& state) {
  testing::TempDir dir;
  auto paths = installPool(dir.path(), *findSubjectTerm("Scienc_02"));
  paths.resize(static_cast<std::size_t>(state.range(0)));
  std::vector<std::string> argv{"sha256sum"};
  for (const auto& p : paths) argv.push_back(p.string());
  RunFailure failure;
  for (auto _ : state)
    if (runProgram(argv) != 0) failure("sha256sum failed");
  failure.report(state);
}
BENCHMARK(BM_Sha256sumPeerGrowth)->Apply(growthArgs);

}  // namespace
}  // namespace lumora::bench

BENCHMARK_MAIN();
