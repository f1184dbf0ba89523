// The start-up check of a full term against sha256sum over the same files.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "bench_content.h"
#include "common/content_files.h"
#include "download/content_downloader.h"
#include "download/content_presence.h"

namespace lumora::bench {
namespace {

const SubjectTerm& poolWithFiles(int files) {
  for (const auto& t : allSubjectTerms())
    if (static_cast<int>(contentFileList(t).size()) >= files) return t;
  return allSubjectTerms()[3];
}

// Check of the first `files` files of the largest pool (78 files: Science, term 2).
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
BENCHMARK(BM_StartupCheck)->Unit(benchmark::kMillisecond);

// The peer: sha256sum over the same 78 files, as one process.
void BM_Sha256sumPeer(benchmark::State& state) {
  testing::TempDir dir;
  const auto& term = *findSubjectTerm("Scienc_02");
  auto paths = installPool(dir.path(), term);
  std::string cmd = "sha256sum";
  for (const auto& p : paths) cmd += " '" + p.string() + "'";
  cmd += " > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sha256sum failed");
}
BENCHMARK(BM_Sha256sumPeer)->Unit(benchmark::kMillisecond);

// How the presence check grows with the list: 10, 40 and 78 files present.
void BM_StartupCheckGrowth(benchmark::State& state) {
  testing::TempDir dir;
  const auto& term = poolWithFiles(static_cast<int>(state.range(0)));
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
BENCHMARK(BM_StartupCheckGrowth)->Arg(10)->Arg(40)->Arg(78)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora::bench

BENCHMARK_MAIN();
