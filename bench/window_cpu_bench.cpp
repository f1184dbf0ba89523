// The window app's own CPU time under a virtual X display (Xvfb: no GPU, so
// SDL draws in software), over 10 s of wall time resting on "Main" and on the
// answer screen with the countdown running; frames redrawn where the stage
// changed (redraw:0) or drawn whole every frame (redraw:1, the peer).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_driver.h"
#include "common/subject_term.h"
#include "process_tools.h"
#include "run_failure.h"
#include "test_support.h"

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace lumora::bench {
namespace {

// Wall time that one measurement sleeps through while the app runs.
constexpr auto Measured = std::chrono::seconds(10);
constexpr auto OpeningDone = std::chrono::seconds(10);  // the opening lasts 195 frames, 8.1 s

// The values are the benchmark's first argument: 0 rests on the opening screen, 1 clicks through
// to the answer screen first.
enum Screen { Main, AnswerScreen };

// A child process, ended (terminate, then waited for) when the object goes.
class Child {
 public:
  // Starts argv[0], looked up on PATH, with env added to the inherited environment and both output
  // streams sent to logFile. A failed spawn leaves pid_ at -1.
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& logFile) {
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> all(env);
    // The inherited entries follow the caller's, so a lookup that takes the first match finds the
    // caller's value, for example its DISPLAY rather than one that click() set in an earlier run.
    for (char** e = environ; *e; ++e) all.emplace_back(*e);
    // Pointers are taken once the vector is complete, because growing it could move the strings
    // they point into.
    for (auto& e : all) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams open the same file separately; appending keeps one from writing over the other.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Child() {
    // Without this check a failed spawn would pass -1 to kill, which signals every process the
    // user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Blocks until the child has ended, so what is destroyed after this object, such as its log
    // directory, is no longer in use by it.
    waitpid(pid_, &status, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }
  bool alive() const { return pid_ > 0 && kill(pid_, 0) == 0; }

 private:
  pid_t pid_ = -1;
};

// User and system CPU seconds the process has used.
double cpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto close = stat.rfind(')');  // the command name may hold spaces
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  double utime = 0, stime = 0;
  // The text after the bracket starts at field 3, the process state; fields 14 and 15 are user and
  // system time in clock ticks. At 100 ticks a second, 150 and 50 give 2.0 seconds.
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stod(f);
    if (i == 15) stime = std::stod(f);
  }
  return (utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// Takes the first number from 90 to 119 without an X socket file, as ":90"; empty when all are
// taken.
std::string freeDisplay() {
  for (int n = 90; n < 120; ++n)
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) return ":" + std::to_string(n);
  return "";
}

// Tests the condition before the deadline and then every 100 ms, so one that already holds returns
// true without a sleep.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

std::string readAll(const std::string& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Clicks the app's window at a stage point (the window is 1280x720: one to
// one) and waits for the app's input log to name what took it.
bool click(const std::string& display, const std::string& log, int x, int y, const std::string& expect) {
  setenv("DISPLAY", display.c_str(), 1);
  int rc = runProgram({"xdotool", "search", "--onlyvisible", "--name", "^Lumora$", "mousemove", "--window", "%1",
                       std::to_string(x), std::to_string(y), "click", "1"});
  // The whole log is searched, so expect must be a text that earlier input has not already written
  // there.
  return rc == 0 && waitUntil([&] { return readAll(log).find(expect) != std::string::npos; }, std::chrono::seconds(5));
}

void BM_WindowCpu(benchmark::State& state) {
  auto screen = static_cast<Screen>(state.range(0));
  bool whole = state.range(1) == 1;
  if (runProgram({"sh", "-c", "command -v Xvfb && command -v xdotool"}) != 0)
    return failRun(state, "Xvfb or xdotool is not installed");
  std::string display = freeDisplay();
  if (display.empty()) return failRun(state, "no free X display number");
  testing::TempDir dir;
  std::string xlog = (dir.path() / "xvfb.log").string(), log = (dir.path() / "app.log").string();
  Child xvfb({"Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, {}, xlog);
  // The server's socket file shows that it has started; substr(1) drops the colon, so ":90" looks
  // for X90.
  if (!waitUntil([&] { return std::filesystem::exists("/tmp/.X11-unix/X" + display.substr(1)); },
                 std::chrono::seconds(10)))
    return failRun(state, "Xvfb did not start");
  auto data = dir.path() / "data";
  drive::installContent(data, *findSubjectTerm("Math_01"));
  // Declared after the directory and the X server, so it is destroyed first: the app ends while
  // its display and data still exist.
  Child app({LUMORA_APP_BINARY, "--data-dir", data.string(), "--seed", "7", "--probe", "http://127.0.0.1:9/",
             "--log-input"},
            {"DISPLAY=" + display, "SDL_AUDIODRIVER=dummy", std::string("LUMORA_FULL_FRAMES=") + (whole ? "1" : "0")},
            log);
  // Leaves 1.9 s beyond the opening for the app to start up.
  std::this_thread::sleep_for(OpeningDone);
  if (!app.alive()) return failRun(state, "the app ended: " + readAll(log));
  if (screen == AnswerScreen) {
    // The clicks must stay in this order, with the pauses letting the screen move on. All of it
    // happens before the timed loop and adds nothing to the result.
    if (!click(display, log, 370, 210, "Mathematics")) return failRun(state, "no touch on Mathematics");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (!click(display, log, 370, 300, "MathT1")) return failRun(state, "no touch on MathT1");
    std::this_thread::sleep_for(std::chrono::seconds(4));
  }
  double share = 0;
  for (auto _ : state) {
    double before = cpuSeconds(app.pid());
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(Measured);
    double after = cpuSeconds(app.pid());
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Divides by the measured time, since a sleep may run over: 0.8 CPU seconds in 10.0 s give
    // 0.08, reported as 8 percent.
    share = (after - before) / wall;
    // With manual time the library counts what is set here, not its own clock.
    state.SetIterationTime(wall);
  }
  if (!app.alive()) return failRun(state, "the app ended while measured");
  state.counters["cpu_percent"] = share * 100;
}

// Runs the four pairs of screen and redraw mode, with one measurement in each run.
BENCHMARK(BM_WindowCpu)
    ->ArgNames({"screen", "redraw"})
    ->ArgsProduct({{Main, AnswerScreen}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumora::bench
