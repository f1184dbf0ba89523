// Reads Google Benchmark's JSON output of lumora_bench and prints the table of
// each figure beside its peer from the same run, their ratio, the target and
// whether it holds, as Markdown. Exits 1 when a target does not hold or a
// figure is missing.
//   lumora_bench_table results.json
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// At 24 frames a second one frame has 1,000,000 / 24 = 41,667 µs; the 2% share below is 833 µs of
// it.
constexpr double FrameBudgetUs = 1e6 / 24;
constexpr double FrameShare = 0.02;

// Looks figures up in the parsed output. A run that is absent or failed gives an empty result
// instead of throwing, so its row can say why. Keeps a reference to the document, which must
// outlive it.
class Results {
 public:
  explicit Results(const json& doc) : doc_(doc) {}

  // A run's entry by its name without the iteration and repetition parts
  // ("BM_Tick/scene:0"): the median over repetitions, else the single run.
  const json* entry(const std::string& run) const {
    const json* single = nullptr;
    for (const auto& b : doc_.at("benchmarks")) {
      std::string name = b.value("run_name", b.value("name", ""));
      // The slash ends the name: "BM_StartupCheck" must not match
      // "BM_StartupCheckGrowth/files:10", while "BM_Tick/scene:0" does match
      // "BM_Tick/scene:0/iterations:4".
      bool same = name == run || name.rfind(run + "/", 0) == 0;
      if (!same || b.value("error_occurred", false)) continue;
      // A median ends the search at once; other aggregates such as the mean match neither test and
      // are passed over.
      if (b.value("aggregate_name", "") == "median") return &b;
      if (b.value("run_type", "") == "iteration") single = &b;
    }
    return single;
  }

  // Real time in microseconds.
  std::optional<double> micros(const std::string& run) const {
    const json* b = entry(run);
    if (!b || !b->contains("real_time")) return std::nullopt;
    double t = b->at("real_time").get<double>();
    std::string unit = b->value("time_unit", "ns");
    // Any unit but ns, us and ms is taken as seconds. 2.5 with "ms" becomes 2500.
    double scale = unit == "ns" ? 1e-3 : unit == "us" ? 1 : unit == "ms" ? 1e3 : 1e6;
    return t * scale;
  }

  // Why a run has no figure: its error, or that it did not run.
  std::string whyMissing(const std::string& run) const {
    // Unlike entry(), this looks for the failed entries; the first one's message is used.
    for (const auto& b : doc_.at("benchmarks")) {
      std::string name = b.value("run_name", b.value("name", ""));
      if ((name == run || name.rfind(run + "/", 0) == 0) && b.value("error_occurred", false))
        return "error: " + b.value("error_message", std::string("unknown"));
    }
    return "did not run";
  }

  std::optional<double> counter(const std::string& run, const std::string& name) const {
    const json* b = entry(run);
    // Google Benchmark writes user counters as plain fields of the entry, so a counter is found by
    // its name beside real_time.
    if (!b || !b->contains(name)) return std::nullopt;
    return b->at(name).get<double>();
  }

 private:
  const json& doc_;
};

std::string fixed(double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", digits, v);
  return buf;
}

// Keeps about three significant digits: 12345 gives "12.3 ms", 1234 "1.23 ms", 123.4 "123 µs" and
// 12.34 "12.3 µs".
std::string duration(double us) {
  if (us >= 1e4) return fixed(us / 1e3, 1) + " ms";
  if (us >= 1e3) return fixed(us / 1e3, 2) + " ms";
  return fixed(us, us >= 100 ? 0 : 1) + " µs";
}

struct Row {
  std::string what, figure, peer, ratio, target, result;
};

// Gathers rows in the order they are added and remembers a failure. failed_ is set by missing and
// judged and never cleared, and it decides the exit code; a row given straight to add cannot fail
// the run.
class Table {
 public:
  void add(Row r) { rows_.push_back(std::move(r)); }
  // Fails the run even for a measure without a target, so an informative row still needs its
  // benchmark to have run.
  void missing(const std::string& what, const std::string& why) {
    add({what, "missing (" + why + ")", "", "", "", "FAIL"});
    failed_ = true;
  }
  // A row with a target: the result is pass or FAIL.
  void judged(std::string what, std::string figure, std::string peer, std::string ratio, std::string target, bool ok) {
    add({std::move(what), std::move(figure), std::move(peer), std::move(ratio), std::move(target), ok ? "pass" : "FAIL"});
    if (!ok) failed_ = true;
  }
  void print(std::ostream& out) const {
    // The header and the alignment line must keep the six columns of Row in the same order as the
    // loop below.
    out << "| measure | figure | peer | ratio | target | result |\n|---|---:|---:|---:|---|---|\n";
    for (const auto& r : rows_)
      out << "| " << r.what << " | " << r.figure << " | " << r.peer << " | " << r.ratio << " | " << r.target << " | "
          << r.result << " |\n";
  }
  bool failed() const { return failed_; }

 private:
  std::vector<Row> rows_;
  bool failed_ = false;
};

// Judges the whole frame and shows its parts: BM_Frame's time contains the tick, so render is the
// difference. With a tick of 200 µs and a frame of 500 µs, render is 300 µs and the share 1.20%,
// which passes.
void frameRows(const Results& r, Table& t) {
  // The index is the scene number in the benchmark's name, so the order here must follow the
  // benchmark's.
  const char* scenes[] = {"answer screen (page and loaders)", "results screen",
                          "start screen, 78 downloads asked for (6 under way)"};
  for (int s = 0; s < 3; ++s) {
    std::string what = std::string("frame: ") + scenes[s];
    auto tick = r.micros("BM_Tick/scene:" + std::to_string(s));
    auto frame = r.micros("BM_Frame/scene:" + std::to_string(s));
    if (!tick || !frame) {
      t.missing(what, r.whyMissing(tick ? "BM_Frame/scene:" + std::to_string(s) : "BM_Tick/scene:" + std::to_string(s)));
      continue;
    }
    double share = *frame / FrameBudgetUs;
    t.judged(what + " — tick " + duration(*tick) + " + render " + duration(*frame - *tick), duration(*frame),
             "frame budget " + duration(FrameBudgetUs), fixed(share * 100, 2) + "%", "≤ 2% (" + duration(FrameBudgetUs * FrameShare) + ")",
             share <= FrameShare);
  }
}

// Frames redrawn where the stage changed, each beside whole frames of the same run.
void redrawRows(const Results& r, Table& t) {
  struct FrameRow {
    const char* what;
    const char* run;
    double limitUs;
    const char* target;
  };
  // The target column is written by hand, so a changed limitUs needs its text changed too.
  const FrameRow frames[] = {
      {"frame where nothing changed", "BM_StillFrame", 20, "< 20 µs"},
      {"answer screen with countdown, mean of 48 frames", "BM_CountdownFrames", FrameBudgetUs * FrameShare,
       "< 2% of the frame budget (833 µs)"},
      {"answer screen with countdown at 1920x1080, mean of 48 frames", "BM_CountdownFramesAt1920x1080",
       FrameBudgetUs * FrameShare, "< 2% of the frame budget (833 µs)"},
  };
  for (const auto& f : frames) {
    // redraw:0 is the run that redraws where the stage changed and is the one judged; redraw:1
    // redraws everything and serves as the peer, so it affects the ratio but not the verdict.
    std::string tracked = std::string(f.run) + "/redraw:0", whole = std::string(f.run) + "/redraw:1";
    auto a = r.micros(tracked), b = r.micros(whole);
    if (!a || !b) {
      t.missing(f.what, r.whyMissing(a ? whole : tracked));
      continue;
    }
    t.judged(std::string(f.what) + ", redrawn where changed", duration(*a), "full redraw " + duration(*b),
             fixed(*a / *b, 3) + "×", f.target, *a < f.limitUs);
  }
  struct CpuRow {
    const char* what;
    const char* screen;
    double limitPercent;
  };
  const CpuRow cpu[] = {{"window app CPU under Xvfb, 10 s at \"Main\"", "0", 3},
                        {"window app CPU under Xvfb, 10 s on the answer screen", "1", 6}};
  for (const auto& c : cpu) {
    std::string tracked = std::string("BM_WindowCpu/screen:") + c.screen + "/redraw:0";
    std::string whole = std::string("BM_WindowCpu/screen:") + c.screen + "/redraw:1";
    // Both runs last a set time, so the load is read from a counter rather than from the run's
    // duration.
    auto a = r.counter(tracked, "cpu_percent"), b = r.counter(whole, "cpu_percent");
    if (!a || !b) {
      t.missing(c.what, r.whyMissing(a ? whole : tracked));
      continue;
    }
    t.judged(c.what, fixed(*a, 1) + "% of a core", "full redraw " + fixed(*b, 1) + "%", fixed(*a / *b, 3) + "×",
             "≤ " + fixed(c.limitPercent, 0) + "% of a core", *a <= c.limitPercent);
  }
}

// Sets a run beside its peer; a ratio below 1 means the run was faster. With a limit the row is
// judged: 30 ms beside 20 ms shows "1.50×" and passes 1.5. Without one it is information and
// cannot fail unless a figure is missing.
void peerRow(const Results& r, Table& t, const std::string& what, const std::string& run, const std::string& peer,
             const std::string& peerName, std::optional<double> limit) {
  auto a = r.micros(run), b = r.micros(peer);
  if (!a || !b) return t.missing(what, r.whyMissing(a ? peer : run));
  double ratio = *a / *b;
  std::string shown = fixed(ratio, 2) + "×";
  if (!limit) return t.add({what, duration(*a), peerName + " " + duration(*b), shown, "—", "info"});
  // Compares the unrounded ratio: 1.504 shows as "1.50×" and still fails a limit of 1.5.
  t.judged(what, duration(*a), peerName + " " + duration(*b), shown, "≤ " + fixed(*limit, 1) + "×", ratio <= *limit);
}

std::string connections(double n) { return fixed(n, 0) + (n == 1 ? " TLS connection" : " TLS connections"); }

// A download run beside curl fetching the same addresses, with the TLS
// connections each opened; the time ratio is judged, and the app's
// connections too when a most is given.
void connectionPeerRow(const Results& r, Table& t, const std::string& what, const std::string& run,
                       const std::string& peer, double limit, std::optional<double> mostConnections) {
  auto a = r.micros(run), b = r.micros(peer);
  auto ca = r.counter(run, "connections"), cb = r.counter(peer, "connections");
  if (!a || !b || !ca || !cb) return t.missing(what, r.whyMissing(a ? peer : run));
  double ratio = *a / *b;
  std::string target = "≤ " + fixed(limit, 1) + "×";
  bool ok = ratio <= limit;
  if (mostConnections) {
    target += ", ≤ " + connections(*mostConnections);
    // Both conditions must hold: a ratio of 1.2 with 2 connections fails against 1.3 and at most
    // 1.
    ok = ok && *ca <= *mostConnections;
  }
  t.judged(what, duration(*a) + ", " + connections(*ca), "curl " + duration(*b) + ", " + connections(*cb),
           fixed(ratio, 2) + "×", target, ok);
}

// 30 apps starting the whole list together: every app must end with every
// file, over at most the given connections each.
void classRow(const Results& r, Table& t, const std::string& what, const std::string& run, double mostConnections) {
  auto wall = r.micros(run);
  auto apps = r.counter(run, "apps"), complete = r.counter(run, "apps_complete");
  auto most = r.counter(run, "connections_per_app_max"), all = r.counter(run, "connections_all");
  if (!wall || !apps || !complete || !most || !all) return t.missing(what, r.whyMissing(run));
  // The wall time is shown but not judged. 30 of 30 apps and 6 connections pass a most of 6; 29 of
  // 30 fail whatever the time.
  t.judged(what, duration(*wall),
           fixed(*complete, 0) + "/" + fixed(*apps, 0) + " apps with every file; at most " + connections(*most) +
               " per app, " + fixed(*all, 0) + " in all",
           "—", "every app every file, ≤ " + connections(mostConnections) + " per app",
           *complete == *apps && *most <= mostConnections);
}

// The whole list against a host that cannot serve it: how long until the run
// has ended, every transfer failed.
void unservedRows(const Results& r, Table& t) {
  struct Unserved {
    const char* what;
    const char* run;
    double limitS;
  };
  // The argument chooses the misbehaving host: 0 takes connections and stays silent, 1 sends
  // bodies byte by byte.
  const Unserved rows[] = {
      {"78 files against a host that never answers: the run ends after", "BM_UnservedRun/dripping:0", 20},
      {"78 files dripped at 1 B/s: the run ends after", "BM_UnservedRun/dripping:1", 120},
  };
  for (const auto& u : rows) {
    auto us = r.micros(u.run);
    if (!us) {
      t.missing(u.what, r.whyMissing(u.run));
      continue;
    }
    // micros gives microseconds, the limits are in seconds: 15 s against 20 shows "0.75× of the
    // goal".
    double s = *us / 1e6;
    t.judged(u.what, fixed(s, 1) + " s", "—", fixed(s / u.limitS, 2) + "× of the goal", "≤ " + fixed(u.limitS, 0) + " s",
             s <= u.limitS);
  }
}

void memoryRows(const Results& r, Table& t) {
  {
    std::string what = "download run, 78 files: peak memory growth";
    auto growth = r.counter("BM_DownloadRunMemory/files:78", "growth_MiB");
    // The limit comes from the benchmark, which adds 16 MiB to the bodies' size; the "16 MiB" in
    // the texts below must change with it.
    auto limit = r.counter("BM_DownloadRunMemory/files:78", "limit_MiB");
    auto bodies = r.counter("BM_DownloadRunMemory/files:78", "bodies_MiB");
    if (!growth || !limit || !bodies) t.missing(what, r.whyMissing("BM_DownloadRunMemory/files:78"));
    else
      t.judged(what, fixed(*growth, 2) + " MiB", "bodies " + fixed(*bodies, 2) + " MiB + 16 MiB",
               fixed(*growth / *limit, 2) + "×", "≤ bodies + 16 MiB", *growth <= *limit);
  }
  {
    // The worst of endless bodies, longer bodies without a length, and lengths announcing more.
    std::string what = "hostile bodies, 78 files: peak memory growth";
    std::optional<double> worst, bodies;
    std::string why;
    for (int kind = 0; kind < 3; ++kind) {
      std::string run = "BM_HostileBodiesMemory/kind:" + std::to_string(kind);
      auto growth = r.counter(run, "growth_MiB");
      // One missing kind fails the row even if the other two have figures, since the worst cannot
      // be known without it; the last reason found is shown.
      if (!growth) why = r.whyMissing(run);
      else worst = std::max(worst.value_or(*growth), *growth);
      if (auto b = r.counter(run, "bodies_MiB")) bodies = b;
    }
    if (!why.empty() || !worst || !bodies) t.missing(what, why);
    else
      t.judged(what, fixed(*worst, 2) + " MiB", "bodies' real total " + fixed(*bodies, 2) + " MiB",
               fixed(*worst / 32, 2) + "×", "< 32 MiB", *worst < 32);
  }
  {
    std::string what = "memory after 200 term visits and 2,000 steps";
    // The growth is judged, not the total, and takes the place of a ratio: 60.0 after one visit
    // and 63.5 after all gives "+3.50 MiB", which passes.
    auto one = r.counter("BM_MemoryAfterVisits", "after_one_MiB");
    auto all = r.counter("BM_MemoryAfterVisits", "after_all_MiB");
    if (!one || !all) t.missing(what, r.whyMissing("BM_MemoryAfterVisits"));
    else
      t.judged(what, fixed(*all, 1) + " MiB", "after one visit " + fixed(*one, 1) + " MiB",
               "+" + fixed(*all - *one, 2) + " MiB", "< 5 MiB growth", *all - *one < 5);
  }
}

// Shows how times rise with the load; no limit is passed, so the rows are information.
void growthRows(const Results& r, Table& t) {
  for (int n : {10, 40, 78}) {
    std::string files = std::to_string(n);
    peerRow(r, t, "growth: start-up check, " + files + " files", "BM_StartupCheckGrowth/files:" + files,
            "BM_Sha256sumPeerGrowth/files:" + files, "sha256sum", std::nullopt);
  }
  for (int n : {10, 40, 78}) {
    std::string files = std::to_string(n);
    peerRow(r, t, "growth: download run, " + files + " files", "BM_DownloadRun/files:" + files,
            "BM_CurlPeer/files:" + files, "curl", std::nullopt);
  }
  for (const auto& [run, where] : {std::pair{"BM_TickAnswerPages", "answer"}, std::pair{"BM_TickReviewPages", "review"}})
    for (int n : {1, 5, 20}) {
      std::string pages = std::to_string(n);
      // The one-page run of the same benchmark is the peer, so the row for 1 page compares with
      // itself and shows "1.00×".
      peerRow(r, t, std::string("growth: tick, ") + where + " screen, " + pages + (n == 1 ? " page" : " pages") + " loaded",
              std::string(run) + "/pages:" + pages, std::string(run) + "/pages:1", "1 page", std::nullopt);
    }
}

}  // namespace

// Exits 0 when the targets hold, 1 when one fails or a figure is missing, 2 when the argument or
// the input cannot be used.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lumora_bench_table RESULTS.json\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  // With exceptions off, bad JSON gives a discarded value; a file that cannot be opened reads as
  // empty and ends the same way.
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.contains("benchmarks")) {
    std::cerr << "lumora_bench_table: " << argv[1] << " is not Google Benchmark JSON output\n";
    return 2;
  }
  Results r(doc);
  Table t;
  frameRows(r, t);
  redrawRows(r, t);
  peerRow(r, t, "start-up check, 78 files", "BM_StartupCheck", "BM_Sha256sumPeer", "sha256sum", 1.5);
  connectionPeerRow(r, t, "download run, 78 files, lumora-serve (HTTP/2)", "BM_DownloadRun/files:78",
                    "BM_CurlPeer/files:78", 1.3, 1);
  connectionPeerRow(r, t, "download run, 78 files, nginx (HTTP/2)", "BM_DownloadRunNginxHttp2/files:78",
                    "BM_CurlPeerNginxHttp2/files:78", 1.3, 1);
  classRow(r, t, "class: 30 apps at once, 78 files each, nginx (HTTP/2)", "BM_ClassRun/http2:1", 1);
  classRow(r, t, "class: 30 apps at once, 78 files each, nginx (HTTP/1.1)", "BM_ClassRun/http2:0", 6);
  unservedRows(r, t);
  peerRow(r, t, "HTTP client alone, 78 requests", "BM_UrlLoaders/files:78", "BM_CurlPeer/files:78", "curl", std::nullopt);
  memoryRows(r, t);
  growthRows(r, t);

  // The context block is optional; without it the line prints empty names and 0 CPUs.
  std::string date = doc.contains("context") ? doc["context"].value("date", "") : "";
  std::string host = doc.contains("context") ? doc["context"].value("host_name", "") : "";
  int cpus = doc.contains("context") ? doc["context"].value("num_cpus", 0) : 0;
  std::cout << "Measured " << date << " on " << host << " (" << cpus << " CPUs); medians of repeated runs.\n\n";
  t.print(std::cout);
  if (t.failed()) std::cout << "\nSome targets do not hold.\n";
  return t.failed() ? 1 : 0;
}
