// The frame on the heaviest screens: the loop's tick alone (BM_Tick) and the
// tick followed by the window's drawing on a 1280x720 software surface
// (BM_Frame); the render is their difference. Then how the tick grows with
// the pages an exam has loaded.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench_app.h"
#include "bench_servers.h"
#include "download/content_downloader.h"
#include "run_failure.h"
#include "software_frame.h"

namespace lumora::bench {
namespace {

// 1,000 frames are 42 s of the exam: the page's question part still plays and
// the countdown is far from its end, so every iteration sees the same screen.
// A drawn frame costs far more than a tick, so fewer of them are drawn.
constexpr int TickIterations = 1000;
constexpr int DrawIterations = 200;
constexpr int Repeats = 5;

enum Scene { AnswerScreen, ResultsScreen, StartScreenDownloading };

// A running app resting on one scene.
class SceneApp {
 public:
  explicit SceneApp(Scene scene) {
    const SubjectTerm& term = largestPool();
    if (scene == StartScreenDownloading) {
      halfBody_ = std::make_unique<HalfBodyServer>();
      app_ = std::make_unique<BenchApp>(BenchAppOptions{{}, halfBody_->probe(), halfBody_->base(), ""});
      ok_ = app_->app().openStartScreen(term) && startDownloads();
      return;
    }
    app_ = std::make_unique<BenchApp>(BenchAppOptions{{&term}, "", "", ""});
    auto& a = app_->app();
    ok_ = a.openExam(term);
    if (scene == AnswerScreen) {
      if (auto option = a.page() ? a.page()->option(2) : nullptr) a.touch(*option);
      a.pause();
      return;
    }
    for (int k = 1; ok_ && k <= ExamTimeline::DrawSize; ++k) {
      if (auto option = a.page() ? a.page()->option(k % 3 == 0 ? 2 : 1) : nullptr) a.touch(*option);
      if (k < ExamTimeline::DrawSize) ok_ = a.next();
    }
    ok_ = ok_ && a.finish();
  }

  bool ok() const { return ok_; }
  Runtime& rt() { return app_->rt(); }

 private:
  // Touches start, then runs frames until the files under way show half
  // loaded and no more start: the client runs a few per host at once and the
  // rest wait for a connection, which the held answers never give back.
  bool startDownloads() {
    auto& a = app_->app();
    auto downloader = a.exam()->downloader();
    if (!downloader || !a.touch(*downloader->bt())) return false;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t halfLoaded = 0;
    int steadyTicks = 0;
    while (std::chrono::steady_clock::now() < deadline) {
      rt().tick();
      std::size_t now = 0;
      for (const auto& slot : downloader->slots()) {
        auto field = downloader->statusFieldOf(slot);
        if (field && field->text == "50%") ++now;
      }
      steadyTicks = now > 0 && now == halfLoaded ? steadyTicks + 1 : 0;
      halfLoaded = now;
      if (steadyTicks >= 40) return true;  // 200 ms without a change
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::unique_ptr<HalfBodyServer> halfBody_;
  std::unique_ptr<BenchApp> app_;
  bool ok_ = false;
};

void BM_Tick(benchmark::State& state) {
  SceneApp scene(static_cast<Scene>(state.range(0)));
  if (!scene.ok()) return failRun(state, "the scene was not reached");
  for (auto _ : state) scene.rt().tick();
}

void BM_Frame(benchmark::State& state) {
  SceneApp scene(static_cast<Scene>(state.range(0)));
  if (!scene.ok()) return failRun(state, "the scene was not reached");
  SoftwareFrame frame;
  if (!frame.draw(*scene.rt().stage())) return failRun(state, "the fonts cannot be used");
  for (auto _ : state) {
    scene.rt().tick();
    frame.draw(*scene.rt().stage());
  }
}

template <int Iterations>
void sceneArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("scene");
  for (int s : {AnswerScreen, ResultsScreen, StartScreenDownloading}) b->Arg(s);
  b->Iterations(Iterations)->Repetitions(Repeats)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Tick)->Apply(sceneArgs<TickIterations>);
BENCHMARK(BM_Frame)->Apply(sceneArgs<DrawIterations>);

// Frames on the answer screen, redrawn where the stage changed (redraw:0) or
// whole (redraw:1, the peer). A still frame: nothing changed since the last
// (no tick in between). The countdown: 48 ticked frames, two seconds of the
// exam, each drawn; the countdown's text changes twice.
void BM_StillFrame(benchmark::State& state) {
  SceneApp scene(AnswerScreen);
  if (!scene.ok()) return failRun(state, "the scene was not reached");
  SoftwareFrame frame(state.range(0) == 1);
  if (!frame.draw(*scene.rt().stage())) return failRun(state, "the fonts cannot be used");
  for (auto _ : state) frame.draw(*scene.rt().stage());
}

void countdownFrames(benchmark::State& state, int width, int height) {
  SceneApp scene(AnswerScreen);
  if (!scene.ok()) return failRun(state, "the scene was not reached");
  SoftwareFrame frame(state.range(0) == 1, width, height);
  if (!frame.draw(*scene.rt().stage())) return failRun(state, "the fonts cannot be used");
  for (auto _ : state) {
    scene.rt().tick();
    frame.draw(*scene.rt().stage());
  }
}

void BM_CountdownFrames(benchmark::State& state) { countdownFrames(state, 1280, 720); }
// A window that scales the stage by 1.5.
void BM_CountdownFramesAt1920x1080(benchmark::State& state) { countdownFrames(state, 1920, 1080); }

template <int Iterations>
void redrawArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("redraw")->Arg(0)->Arg(1)->Iterations(Iterations)->Repetitions(Repeats)->ReportAggregatesOnly(true);
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_StillFrame)->Apply(redrawArgs<DrawIterations>);
BENCHMARK(BM_CountdownFrames)->Apply(redrawArgs<48>);
BENCHMARK(BM_CountdownFramesAt1920x1080)->Apply(redrawArgs<48>);

// The answer screen after `pages` pages were loaded one after another by next.
void BM_TickAnswerPages(benchmark::State& state) {
  BenchApp b(BenchAppOptions{{&largestPool()}, "", "", ""});
  auto& a = b.app();
  bool ok = a.openExam(largestPool());
  for (int k = 1; ok && k < state.range(0); ++k) ok = a.next() && a.pageContentShown();
  if (!ok) return failRun(state, "the pages were not shown");
  for (auto _ : state) b.rt().tick();
}

// The review screen after `pages` reviews of the first result row (an
// answered question, so the page shows in review), one after another: the
// same page each time, so only what earlier reviews left behind can differ.
void BM_TickReviewPages(benchmark::State& state) {
  BenchApp b(BenchAppOptions{{&largestPool()}, "", "", ""});
  auto& a = b.app();
  bool ok = a.openExam(largestPool());
  if (ok && a.page()) a.touch(*a.page()->option(1));
  ok = ok && a.finish();
  for (int k = 1; ok && k <= state.range(0); ++k) ok = a.review(1) && (k == state.range(0) || a.backToResults());
  if (!ok) return failRun(state, "the reviews were not shown");
  for (auto _ : state) b.rt().tick();
}

void pageArgs(benchmark::internal::Benchmark* b) {
  b->ArgName("pages")->Arg(1)->Arg(5)->Arg(20);
  b->Iterations(TickIterations)->Repetitions(Repeats)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_TickAnswerPages)->Apply(pageArgs);
BENCHMARK(BM_TickReviewPages)->Apply(pageArgs);

}  // namespace
}  // namespace lumora::bench
