// Memory in child processes of their own: the resident set over a long
// session (200 term visits, every pool in turn, each with ten next and
// previous steps: 2,000 in all) against the same after the first visit; and
// the peak growth of a download run of the largest pool against a hostile
// server whose bodies never end or run past their length, beside the bodies'
// real total.
#include <benchmark/benchmark.h>

#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "bench_app.h"
#include "bench_content.h"
#include "common/content_files.h"
#include "download/content_downloader.h"
#include "platform/net/net_settings.h"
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

// --- hostile bodies

enum class Hostile { Endless = 0, LongerWithoutLength = 1, AnnouncingMore = 2 };
constexpr std::size_t Piece = 64 * 1024;
constexpr std::size_t HostileBodyBytes = 64ull << 20;  // what an unbounded client would take per file

struct WideBacklogHttp : httplib::Server {
  bool widenBacklog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

// Plain HTTP on loopback: /probe answers "ok", every other GET gets the
// hostile body. A thread per connection, so that the whole list is in flight.
class HostileServer {
 public:
  explicit HostileServer(Hostile kind) {
    server_.new_task_queue = [] { return new httplib::ThreadPool(96); };
    server_.Get("/probe", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server_.Get(R"(/Lumora/.*)", [this, kind](const httplib::Request&, httplib::Response& res) {
      auto provide = [this](std::size_t, httplib::DataSink& sink) {
        static const std::string piece(Piece, 'h');
        return !stop_ && sink.write(piece.data(), piece.size());
      };
      if (kind == Hostile::AnnouncingMore)
        res.set_content_provider(HostileBodyBytes, "application/octet-stream",
                                 [provide](std::size_t offset, std::size_t, httplib::DataSink& sink) { return provide(offset, sink); });
      else if (kind == Hostile::Endless)
        res.set_chunked_content_provider("application/octet-stream", provide);
      else
        res.set_chunked_content_provider("application/octet-stream", [this](std::size_t offset, httplib::DataSink& sink) {
          static const std::string piece(Piece, 'l');
          if (offset >= HostileBodyBytes) {
            sink.done();
            return true;
          }
          return !stop_ && sink.write(piece.data(), piece.size());
        });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0 || !server_.widenBacklog()) throw std::runtime_error("the hostile server cannot listen");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~HostileServer() {
    stop_ = true;
    server_.stop();
    thread_.join();
  }
  HostileServer(const HostileServer&) = delete;
  HostileServer& operator=(const HostileServer&) = delete;
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  WideBacklogHttp server_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  int port_ = 0;
};

// The largest pool's start screen with none of its files on the device; the
// touch on start and the run to its end. Nothing may be written.
std::vector<double> hostileRun(const std::string& base) {
  const SubjectTerm& pool = largestPool();
  testing::TempDir dir;
  RuntimeConfig c = benchConfig(dir.path());
  c.settings[settings::ContentServerBase] = base;
  c.settings[settings::ProbeAddress] = base + "/probe";
  Runtime rt(c);
  int failures = 0;
  rt.setDiagSink([&](const std::string& line) { failures += line.find("failed") != std::string::npos; });
  auto host = std::make_shared<Clip>();
  host->setOwnScope(std::make_shared<Scope>());
  auto downloader = std::make_shared<ContentDownloader>(pool);
  host->addChild(downloader);
  rt.stage()->addChild(host);
  downloader->start();
  rt.runFrames(3);
  if (!downloader->startArmed()) throw std::runtime_error("the start screen is not armed");
  double before = static_cast<double>(residentBytes());
  auto b = downloader->bt()->globalBounds();
  rt.touch(b->x + b->w / 2, b->y + b->h / 2);
  if (!rt.settle(120000)) throw std::runtime_error("the run did not end");
  double peak = static_cast<double>(peakResidentBytes());
  const auto files = contentFileList(pool);
  for (const auto& f : files)
    if (rt.files().exists(contentPath(FirstStorageRoot, pool, f))) throw std::runtime_error("a hostile body was written");
  if (failures != static_cast<int>(files.size())) throw std::runtime_error("not every download failed");
  return {before, peak};
}

void BM_HostileBodiesMemory(benchmark::State& state) {
  HostileServer server(static_cast<Hostile>(state.range(0)));
  std::optional<std::vector<double>> measured;
  for (auto _ : state) measured = inChildProcess([&] { return hostileRun(server.base()); });
  if (!measured) return state.SkipWithError("the child run failed");
  std::uint64_t real = 0;
  for (const auto& f : contentFileList(largestPool()))
    real += std::filesystem::file_size(shareDir() / "server" / "Lumora" / largestPool().serverFolder / f.fileName());
  state.counters["growth_MiB"] = ((*measured)[1] - (*measured)[0]) / MiB;
  state.counters["bodies_MiB"] = static_cast<double>(real) / MiB;
  state.counters["files"] = static_cast<double>(contentFileList(largestPool()).size());
}
BENCHMARK(BM_HostileBodiesMemory)->ArgName("kind")->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora::bench
