// A lumora-serve killed with -9 leaves its private folder, key and all. The
// next run of the same user removes it: in time that grows with what it
// holds, naming once what it cannot remove and keeping the folder's owner
// file so that a later run tries again; and never while the killed run's
// nginx, which outlives it for a while and uses the folder by its path, or
// any process of that nginx's session, still runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "content_tree.h"
#include "process_table.h"
#include "subprocess.h"
#include "test_support.h"
#include "unremovable.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class KilledRun : public ::testing::Test {
 public:
  void SetUp() override {
    base = std::filesystem::canonical(dir.path()) / "temp";
    std::filesystem::create_directories(base);
    writeTree(dir.path() / "tree", sampleFiles());
  }
  std::filesystem::path said(const std::string& run) const { return dir.path() / (run + ".txt"); }
  // lumora-serve on free ports, its private folder made in base, once it has
  // printed its ready line; null otherwise (it is killed then, as a start
  // does not take SIGTERM).
  std::unique_ptr<Subprocess> ready(const std::string& run) {
    auto serve = std::make_unique<Subprocess>(
        "/usr/bin/env",
        std::vector<std::string>{"/usr/bin/env", "TMPDIR=" + base.string(), LUMORA_SERVE_EXE, "--root",
                                 (dir.path() / "tree").string(), "--https-port", "0", "--probe-port", "0"},
        said(run));
    const auto line = serve->readLine(60s);
    if (line && line->rfind("lumora-serve: https://", 0) == 0) return serve;
    ADD_FAILURE() << run << " was not ready within 60 s: " << readText(said(run));
    serve->signal(SIGKILL);
    return nullptr;
  }
  void stop(Subprocess& serve) {
    serve.signal(SIGTERM);
    EXPECT_EQ(serve.wait(30s), 0);
  }
  testing::TempDir dir;
  std::filesystem::path base;
};

// A killed run's folder holding a tree too deep to walk, and a file this
// user cannot remove: the next start is ready in seconds, names each once,
// and keeps the folder known as a leftover; the start after it does the same.
TEST_F(KilledRun, AFolderThatCannotBeEmptiedCostsTheNextStartSecondsAndIsNamed) {
  const auto left = base / "lumora-serve-left01";
  writeText(left / "owner.pid", "4194000\n");
  std::filesystem::create_directories(left / nestedFolders(70));
  const Unremovable stuck(left / nestedFolders(9) / "stuck");
  if (!stuck.made()) GTEST_SKIP() << stuck.whyNot();

  for (const std::string run : {"next", "after"}) {
    auto serve = ready(run);
    ASSERT_TRUE(serve);
    const std::string text = readText(said(run));
    EXPECT_NE(text.find("lumora-serve: left " + (left / nestedFolders(65)).string() + ": more than 64 folders deep\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("lumora-serve: left " + (left / nestedFolders(9) / "stuck").string() + ": " + stuck.why() + "\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(occurrences(text, "lumora-serve: left "), 2u) << text;
    EXPECT_TRUE(std::filesystem::exists(left / "owner.pid")) << "a later run could not tell it is a leftover";
    stop(*serve);
  }
}

// The nginx processes of a killed run, stopped, and killed at the end of the
// test whatever happened.
struct StoppedNginx {
  std::vector<pid_t> pids;  // the master, then its workers
  ~StoppedNginx() {
    for (pid_t pid : pids)
      if (isRunning(pid) && commandLine(pid).find("nginx") != std::string::npos) ::kill(pid, SIGKILL);
  }
  void signal(int sig, bool master, bool workers) const {
    for (std::size_t i = 0; i < pids.size(); ++i)
      if (i == 0 ? master : workers) ::kill(pids[i], sig);
  }
  bool ended(bool master, bool workers) const {
    for (std::size_t i = 0; i < pids.size(); ++i)
      if ((i == 0 ? master : workers) && isRunning(pids[i])) return false;
    return true;
  }
  // Waits within a wide bound.
  bool end(bool master, bool workers) const {
    for (auto deadline = std::chrono::steady_clock::now() + 30s;
         !ended(master, workers) && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(10ms);
    return ended(master, workers);
  }
};

enum class Outliving { Master, WorkersOfAKilledMaster };

void PrintTo(Outliving o, std::ostream* os) { *os << (o == Outliving::Master ? "master" : "workers"); }

class KilledRunsNginx : public KilledRun, public ::testing::WithParamInterface<Outliving> {};

// A run killed while its nginx is stopped: the master lives on (its stop
// signal waits), or, killed too, leaves its workers in its session. The
// next run leaves the folder while either lives; a run after they have
// ended removes it.
TEST_P(KilledRunsNginx, LeavesItsFolderWhileItLivesAndRemovesItAfter) {
  auto first = ready("first");
  ASSERT_TRUE(first);
  StoppedNginx nginx{nginxOfCommand(first->pid())};
  ASSERT_GE(nginx.pids.size(), 2u) << "a master and its workers";
  const auto names = namesIn(base);
  ASSERT_EQ(names.size(), 1u);
  const auto folder = base / names.front();
  nginx.signal(SIGSTOP, true, true);
  first->signal(SIGKILL);
  ASSERT_TRUE(first->wait(30s));
  if (GetParam() == Outliving::WorkersOfAKilledMaster) {
    nginx.signal(SIGKILL, true, false);
    ASSERT_TRUE(nginx.end(true, false));
  }

  auto next = ready("next");
  ASSERT_TRUE(next);
  const std::string text = readText(said("next"));
  EXPECT_NE(text.find("lumora-serve: left " + folder.string() + ": the nginx of the run that left it (pid " +
                      std::to_string(nginx.pids.front()) + ") still runs; a later run removes it\n"),
            std::string::npos)
      << text;
  for (const char* file : {"nginx.pid", "server.key", "nginx.conf"})
    EXPECT_TRUE(std::filesystem::exists(folder / file)) << file << " was removed while its nginx runs";
  stop(*next);

  if (GetParam() == Outliving::Master) {
    // Its stop signal, waiting since the run was killed, takes it and its workers.
    nginx.signal(SIGCONT, true, true);
  } else {
    nginx.signal(SIGKILL, false, true);
  }
  ASSERT_TRUE(nginx.end(true, true)) << "the killed run's nginx did not end";
  auto after = ready("after");
  ASSERT_TRUE(after);
  EXPECT_FALSE(std::filesystem::exists(folder)) << readText(said("after"));
  EXPECT_EQ(readText(said("after")).find("lumora-serve: left"), std::string::npos) << readText(said("after"));
  stop(*after);
}

INSTANTIATE_TEST_SUITE_P(Outlives, KilledRunsNginx, ::testing::Values(Outliving::Master, Outliving::WorkersOfAKilledMaster),
                         [](const auto& p) {
                           return std::string(p.param == Outliving::Master ? "its_master" : "workers_of_its_killed_master");
                         });

}  // namespace
}  // namespace lumora::serve_test
