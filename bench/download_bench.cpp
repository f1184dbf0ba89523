// The download run of the largest pool from lumora-serve (the nginx it runs,
// over HTTP/2) and from nginx over HTTP/2, each against curl fetching the same addresses at
// once, in the same run: wall time from the touch on start until every missing
// file is written (at 10, 40 and 78 missing files from lumora-serve), and the
// TLS connections each side opened; the HTTP client alone (the run's requests
// without the run); the run's peak memory, measured in a child process; and a
// class of 30 apps, each in its own process, starting the whole list together
// against nginx with and without HTTP/2; and how long the whole list takes to
// fail against a host that never answers and one that drips its bodies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "bench_content.h"
#include "bench_servers.h"
#include "common/content_files.h"
#include "download/content_downloader.h"
#include "platform/net/http_client.h"
#include "platform/net/net_settings.h"
#include "platform/net/url_loader.h"
#include "process_tools.h"
#include "run_failure.h"
#include "test_ca.h"
#include "test_servers.h"

namespace lumora::bench {
namespace {

constexpr int Repeats = 5;

const SubjectTerm& pool() { return *findSubjectTerm("Scienc_02"); }

// The first `missing` files of the pool's list.
std::vector<ContentFile> missingFiles(int missing) {
  auto files = contentFileList(pool());
  files.resize(static_cast<std::size_t>(missing));
  return files;
}

std::uint64_t bodyBytes(const std::vector<ContentFile>& files) {
  std::uint64_t total = 0;
  for (const auto& f : files)
    total += std::filesystem::file_size(shareDir() / "server" / "Lumora" / pool().serverFolder / f.fileName());
  return total;
}

RuntimeConfig serverConfig(const std::filesystem::path& dir, const ServedPack& pack) {
  RuntimeConfig c = benchConfig(dir);
  c.settings[settings::ContentServerBase] = pack.base;
  c.settings[settings::ProbeAddress] = pack.probe;
  c.settings[settings::CaFile] = pack.caFile.string();
  return c;
}

// A start screen resting with its start button armed, every file of the pool
// on the device but the first `missing` ones.
class StartScreen {
 public:
  explicit StartScreen(int missing, const ServedPack& pack = samplePackServer()) : missing_(missingFiles(missing)) {
    auto present = installPool(dir_.path(), pool());
    for (std::size_t i = 0; i < missing_.size(); ++i) std::filesystem::remove(present[i]);
    rt_ = std::make_unique<Runtime>(serverConfig(dir_.path(), pack));
    rt_->setDiagSink([this](const std::string&) { ++diags_; });
    host_ = std::make_shared<Clip>();
    host_->setOwnScope(std::make_shared<Scope>());
    downloader_ = std::make_shared<ContentDownloader>(pool());
    host_->addChild(downloader_);
    rt_->stage()->addChild(host_);
    downloader_->start();
    rt_->runFrames(3);
  }

  bool ready() const { return downloader_->currentFrame() == 3 && downloader_->startArmed(); }

  // The touch on start, and the run to its end; false when it had not ended
  // after maxRealMs.
  bool run(int maxRealMs = 30000) {
    auto b = downloader_->bt()->globalBounds();
    rt_->touch(b->x + b->w / 2, b->y + b->h / 2);
    return rt_->settle(maxRealMs);
  }

  bool anyFileWritten() const {
    for (const auto& f : missing_) {
      auto at = rt_->files().hostPath(contentPath(FirstStorageRoot, pool(), f));
      if (at && std::filesystem::exists(*at)) return true;
    }
    return false;
  }

  bool everyFileWritten() const {
    for (const auto& f : missing_) {
      auto at = rt_->files().hostPath(contentPath(FirstStorageRoot, pool(), f));
      if (!at || !std::filesystem::exists(*at)) return false;
    }
    return diags_ == 0;
  }

  // Connections to the content server: all the client opened but the probe's
  // one (plain HTTP to its own port, never shared with the content).
  double contentConnections() {
    return static_cast<double>(rt_->extension<HttpClient>().connectionsOpened()) - 1;
  }

 private:
  std::vector<ContentFile> missing_;
  testing::TempDir dir_;
  std::unique_ptr<Runtime> rt_;
  std::shared_ptr<Clip> host_;
  std::shared_ptr<ContentDownloader> downloader_;
  int diags_ = 0;
};

void downloadRun(benchmark::State& state, const ServedPack* pack) {
  if (!pack) return failRun(state, "nginx is not installed (Debian package nginx-light)");
  const int missing = static_cast<int>(state.range(0));
  RunFailure failure;
  double connections = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = std::make_unique<StartScreen>(missing, *pack);
    bool ready = screen->ready();
    if (!ready) failure("the start screen is not armed");
    state.ResumeTiming();
    if (ready) screen->run();
    state.PauseTiming();
    if (ready && !screen->everyFileWritten()) failure("not every file was written");
    connections = std::max(connections, screen->contentConnections());
    screen.reset();
    state.ResumeTiming();
  }
  failure.report(state);
  state.counters["files"] = missing;
  state.counters["connections"] = connections;
}

void BM_DownloadRun(benchmark::State& state) { downloadRun(state, &samplePackServer()); }
void BM_DownloadRunNginxHttp2(benchmark::State& state) { downloadRun(state, nginxPackServer(true)); }

// The peer: one curl fetching the same addresses at once, writing the bodies
// to files; each transfer writes how many connections it opened.
void curlPeer(benchmark::State& state, const ServedPack* pack) {
  if (!pack) return failRun(state, "nginx is not installed (Debian package nginx-light)");
  const int missing = static_cast<int>(state.range(0));
  testing::TempDir dir;
  // --no-progress-meter: in parallel mode curl 7.88 shows its meter despite --silent.
  std::vector<std::string> argv = {"curl", "--parallel", "--parallel-max", "78", "--cacert", pack->caFile.string(),
                                   "--no-progress-meter", "--fail", "--remote-name-all", "--output-dir",
                                   (dir.path() / "out").string(), "--create-dirs", "--write-out",
                                   "%{num_connects}\\n"};
  for (const auto& f : missingFiles(missing)) argv.push_back(contentAddress(pack->base, pool(), f));
  RunFailure failure;
  double connections = 0;
  for (auto _ : state) {
    std::string output;
    if (runProgram(argv, output) != 0) failure("curl failed");
    state.PauseTiming();
    std::istringstream lines(output);
    double opened = 0, n = 0;
    while (lines >> n) opened += n;
    connections = std::max(connections, opened);
    std::filesystem::remove_all(dir.path() / "out");
    state.ResumeTiming();
  }
  failure.report(state);
  state.counters["files"] = missing;
  state.counters["connections"] = connections;
}

void BM_CurlPeer(benchmark::State& state) { curlPeer(state, &samplePackServer()); }
void BM_CurlPeerNginxHttp2(benchmark::State& state) { curlPeer(state, nginxPackServer(true)); }

// The HTTP client alone: the run's requests, all started at once from one scope.
struct Requests {
  Requests(const std::filesystem::path& dir, std::size_t n)
      : rt(std::make_unique<Runtime>(serverConfig(dir, samplePackServer()))) {
    for (std::size_t i = 0; i < n; ++i) {
      loaders.push_back(std::make_unique<UrlLoader>(scope));
      loaders.back()->addEventListener(events::Complete, {this, "done"}, [this](Event&) { ++completed; });
    }
  }
  std::unique_ptr<Runtime> rt;  // members go in reverse: the loaders, their scope, then the runtime
  Scope scope;
  std::vector<std::unique_ptr<UrlLoader>> loaders;
  int completed = 0;
};

void BM_UrlLoaders(benchmark::State& state) {
  const int missing = static_cast<int>(state.range(0));
  testing::TempDir dir;
  std::vector<std::string> urls;
  for (const auto& f : missingFiles(missing)) urls.push_back(contentAddress(samplePackServer().base, pool(), f));
  RunFailure failure;
  for (auto _ : state) {
    state.PauseTiming();
    auto batch = std::make_unique<Requests>(dir.path(), urls.size());
    state.ResumeTiming();
    for (std::size_t i = 0; i < urls.size(); ++i) batch->loaders[i]->load(urls[i]);
    batch->rt->settle();
    state.PauseTiming();
    if (batch->completed != missing) failure("not every request completed");
    batch.reset();
    state.ResumeTiming();
  }
  failure.report(state);
  state.counters["files"] = missing;
}

void fileArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("files")->Arg(10)->Arg(40)->Arg(78);
  b->Iterations(4)->Repetitions(Repeats)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_DownloadRun)->Apply(fileArgs);
BENCHMARK(BM_CurlPeer)->Apply(fileArgs);
BENCHMARK(BM_UrlLoaders)->Apply(fileArgs);

void wholeListArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("files")->Arg(78);
  b->Iterations(4)->Repetitions(Repeats)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_DownloadRunNginxHttp2)->Apply(wholeListArgs);
BENCHMARK(BM_CurlPeerNginxHttp2)->Apply(wholeListArgs);

// A class: 30 apps on empty devices, each in its own process, touch start
// together against nginx. The time is from the touch until the last app has
// written its last file; every app must end with the whole list.
constexpr int ClassSize = 30;

void BM_ClassRun(benchmark::State& state) {
  const bool http2 = state.range(0) != 0;
  const ServedPack* pack = nginxPackServer(http2);
  if (!pack) return failRun(state, "nginx is not installed (Debian package nginx-light)");
  const int files = static_cast<int>(contentFileList(pool()).size());
  RunFailure failure;
  double complete = ClassSize, mostConnections = 0, allConnections = 0;
  for (auto _ : state) {
    auto run = inChildProcessesAtOnce(ClassSize, [&]() -> TimedWork {
      auto screen = std::make_shared<StartScreen>(files, *pack);
      if (!screen->ready()) throw std::runtime_error("the start screen is not armed");
      return [screen] {
        screen->run();
        return std::vector<double>{screen->everyFileWritten() ? 1.0 : 0.0, screen->contentConnections()};
      };
    });
    state.SetIterationTime(run.seconds);
    double wholeLists = 0, most = 0, all = 0;
    for (const auto& r : run.results) {
      if (!r || r->size() != 2) continue;
      wholeLists += (*r)[0];
      most = std::max(most, (*r)[1]);
      all += (*r)[1];
    }
    if (wholeLists < ClassSize) failure("not every app wrote every file");
    complete = std::min(complete, wholeLists);
    mostConnections = std::max(mostConnections, most);
    allConnections = std::max(allConnections, all);
  }
  failure.report(state);
  state.counters["apps"] = ClassSize;
  state.counters["apps_complete"] = complete;
  state.counters["files"] = files;
  state.counters["connections_per_app_max"] = mostConnections;
  state.counters["connections_all"] = allConnections;
}
BENCHMARK(BM_ClassRun)
    ->ArgName("http2")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// Peak memory of one run of the whole list, in a child process of its own:
// how far the resident set rose above where it stood at the touch on start.
void BM_DownloadRunMemory(benchmark::State& state) {
  const int missing = static_cast<int>(state.range(0));
  samplePackServer();
  std::optional<std::vector<double>> measured;
  for (auto _ : state) {
    measured = inChildProcess([missing] {
      StartScreen screen(missing);
      if (!screen.ready()) throw std::runtime_error("the start screen is not armed");
      double before = static_cast<double>(residentBytes());
      screen.run();
      double peak = static_cast<double>(peakResidentBytes());
      if (!screen.everyFileWritten()) throw std::runtime_error("not every file was written");
      return std::vector<double>{before, peak};
    });
  }
  if (!measured) return state.SkipWithError("the child run failed");
  double bodies = static_cast<double>(bodyBytes(missingFiles(missing)));
  state.counters["growth_MiB"] = ((*measured)[1] - (*measured)[0]) / MiB;
  state.counters["bodies_MiB"] = bodies / MiB;
  state.counters["limit_MiB"] = bodies / MiB + 16;
}
BENCHMARK(BM_DownloadRunMemory)->ArgName("files")->Arg(78)->Iterations(1)->Unit(benchmark::kMillisecond);

// The whole list against a content host that cannot serve it, with default
// settings: a port that takes the connection and never speaks TLS, and a
// server that drips every body at one byte a second. The probe answers (a
// plain HTTP server of its own), so the run requests every file; the time is
// from the touch until the last transfer has ended, and no file may be
// written. A run still going after GiveUpAfterMs is reported as not ending.
constexpr int GiveUpAfterMs = 180000;

enum class Misbehaviour { Silent, Dripping };

void BM_UnservedRun(benchmark::State& state) {
  const auto kind = static_cast<Misbehaviour>(state.range(0));
  testing::TempDir dir;
  testing::TestCa ca("bench CA");
  testing::Identity identity = ca.issue("IP:127.0.0.1");
  testing::LoopbackHttpServer probe(nullptr);
  testing::LoopbackHttpServer dripping(&identity);
  testing::SilentListener silent;
  ServedPack pack;
  pack.probe = probe.url("/status/200");
  pack.caFile = ca.writePem(dir.path() / "ca.pem");
  // Below the length the manifest gives every sample content file.
  pack.base = kind == Misbehaviour::Silent ? "https://127.0.0.1:" + std::to_string(silent.port())
                                           : dripping.url("/drip/1000");
  const int files = static_cast<int>(contentFileList(pool()).size());
  RunFailure failure;
  for (auto _ : state) {
    state.PauseTiming();
    auto screen = std::make_unique<StartScreen>(files, pack);
    bool ready = screen->ready();
    if (!ready) failure("the start screen is not armed");
    state.ResumeTiming();
    bool ended = ready && screen->run(GiveUpAfterMs);
    state.PauseTiming();
    if (ready && !ended) failure("the run had not ended after " + std::to_string(GiveUpAfterMs / 1000) + " s");
    if (screen->anyFileWritten()) failure("a file was written");
    screen.reset();
    state.ResumeTiming();
  }
  failure.report(state);
  state.counters["files"] = files;
}
BENCHMARK(BM_UnservedRun)
    ->ArgName("dripping")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace lumora::bench
