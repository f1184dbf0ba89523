// nginx as our child (NginxProcess): the stdio it is given, and a master
// that is killed: whatever this process does with SIGCHLD, and whoever else
// waits for children here, the master is ours to reap, and stop() kills what
// is left of its group first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content_tree.h"
#include "process_table.h"
#include "lumora-serve/nginx_process.h"
#include "lumora-serve/owned_fd.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

// Stands in for nginx: says why it fails on its stderr, once it finds its
// stdin and stdout open too.
std::filesystem::path saysOnStderr(const std::filesystem::path& dir) {
  const auto program = dir / "nginx-on-stderr";
  writeText(program,
            "#!/bin/sh\n"
            "for fd in 0 1; do [ -e /proc/self/fd/$fd ] || exit 1; done\n"
            "echo 'nginx: [emerg] said on stderr' >&2\n"
            "exit 1\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

// A launch with nginx's stdout and stderr in dir/nginx.out, open for as long
// as it is kept (NginxProcess takes its own copy).
struct TestLaunch {
  serve::OwnedFd output;
  serve::NginxLaunch launch;
};

TestLaunch launchIn(const std::filesystem::path& dir, const std::filesystem::path& program) {
  TestLaunch t;
  t.output = serve::OwnedFd(::open((dir / "nginx.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  serve::NginxLaunch& launch = t.launch;
  launch.program = program.string();
  launch.prefix = dir;
  launch.config = dir / "nginx.conf";
  launch.errorLog = dir / "error.log";
  launch.output = t.output.get();
  return t;
}

class NginxGivenClosedStdio : public ::testing::TestWithParam<std::vector<int>> {};

// Started with some of our stdin, stdout and stderr closed, the files opened
// for nginx's stdio take those numbers: nginx must still get all three.
TEST_P(NginxGivenClosedStdio, StillGetsAllThree) {
  testing::TempDir dir;
  const TestLaunch started = launchIn(dir.path(), saysOnStderr(dir.path()));
  const serve::NginxLaunch& launch = started.launch;
  pid_t child = ::fork();
  if (child == 0) {
    for (int fd : GetParam()) ::close(fd);
    try {
      serve::NginxProcess nginx(launch);
      for (int i = 0; i < 2000 && !nginx.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      nginx.stop();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string said = readText(dir.path() / "nginx.out");
  EXPECT_NE(said.find("said on stderr"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Fds, NginxGivenClosedStdio,
                         ::testing::Values(std::vector<int>{0}, std::vector<int>{0, 2}, std::vector<int>{1, 2},
                                           std::vector<int>{0, 1, 2}),
                         [](const auto& p) {
                           std::string name = "closed";
                           for (int fd : p.param) name += "_" + std::to_string(fd);
                           return name;
                         });

// Stands in for nginx's master: starts two "workers" in its group, writes
// their pids, and waits.
std::filesystem::path startsWorkers(const std::filesystem::path& dir) {
  const auto program = dir / "master-with-workers";
  const auto pids = dir / "workers";
  writeText(program, "#!/bin/sh\nsleep 600 &\necho $! >> " + pids.string() + "\nsleep 600 &\necho $! >> " +
                         pids.string() + "\nwait\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

// The workers' pids once the stand-in has written both.
std::vector<pid_t> workersIn(const std::filesystem::path& dir) {
  std::vector<pid_t> workers;
  for (int i = 0; i < 2000 && workers.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::istringstream lines(readText(dir / "workers"));
    workers.clear();
    for (pid_t pid = 0; lines >> pid;) workers.push_back(pid);
  }
  return workers;
}

bool endsWithin20s(serve::NginxProcess& nginx) {
  for (int i = 0; i < 2000 && !nginx.ended(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return nginx.ended();
}

enum class Around { Nothing, SigchldIgnored, NoZombiesFlag, SigchldBlocked };

struct KilledCase {
  const char* name;
  Around around;
};

// Puts back SIGCHLD's action and this thread's mask after each case.
class KilledMaster : public ::testing::TestWithParam<KilledCase> {
 public:
  KilledMaster() {
    ::sigaction(SIGCHLD, nullptr, &action_);
    ::pthread_sigmask(SIG_SETMASK, nullptr, &mask_);
  }
  ~KilledMaster() override {
    ::sigaction(SIGCHLD, &action_, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &mask_, nullptr);
  }
  static void setSigchld(void (*handler)(int), int flags) {
    struct sigaction a {};
    a.sa_handler = handler;
    a.sa_flags = flags;
    ::sigaction(SIGCHLD, &a, nullptr);
  }

 private:
  struct sigaction action_ {};
  sigset_t mask_{};
};

TEST_P(KilledMaster, IsOursToReapAndStopKillsTheRestOfItsGroup) {
  const Around around = GetParam().around;
  if (around == Around::SigchldIgnored) setSigchld(SIG_IGN, 0);
  if (around == Around::NoZombiesFlag) setSigchld(SIG_DFL, SA_NOCLDWAIT);
  if (around == Around::SigchldBlocked) {
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    ::pthread_sigmask(SIG_BLOCK, &chld, nullptr);
  }
  testing::TempDir dir;
  serve::NginxProcess nginx(launchIn(dir.path(), startsWorkers(dir.path())).launch);
  const pid_t master = nginx.pid();
  const std::vector<pid_t> workers = workersIn(dir.path());
  ASSERT_EQ(workers.size(), 2u) << "the stand-in started no workers";
  EXPECT_FALSE(nginx.ended());
  ASSERT_EQ(::kill(master, SIGKILL), 0);
  ASSERT_TRUE(endsWithin20s(nginx));
  EXPECT_TRUE(isZombie(master)) << "the master was reaped by someone else";
  for (pid_t w : workers) EXPECT_TRUE(isRunning(w)) << "a worker ended with its master; the case shows nothing";

  nginx.stop();
  EXPECT_FALSE(isRunning(master) || isZombie(master)) << "stop() did not reap the master";
  // The workers, no longer our children, are reaped by whoever adopted them.
  for (int i = 0; i < 2000 && std::any_of(workers.begin(), workers.end(), isRunning); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (pid_t w : workers) EXPECT_FALSE(isRunning(w)) << w << " " << commandLine(w);
}

INSTANTIATE_TEST_SUITE_P(Around, KilledMaster,
                         ::testing::Values(KilledCase{"nothing", Around::Nothing},
                                           KilledCase{"sigchld_ignored", Around::SigchldIgnored},
                                           KilledCase{"sigchld_no_zombies_flag", Around::NoZombiesFlag},
                                           KilledCase{"sigchld_blocked", Around::SigchldBlocked}),
                         [](const auto& p) { return std::string(p.param.name); });

// Reaped by someone else (here, by the test), the master's number and its
// group's may be another's: stop() signals neither. The test adopts the
// workers (they pin the number while they live), ends them itself, and sees
// from their status which signal ended them.
TEST(ReapedMaster, ItsOldGroupNumberIsLeftAlone) {
  struct Adopting {
    Adopting() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Adopting() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    Adopting(const Adopting&) = delete;
    Adopting& operator=(const Adopting&) = delete;
  } adopting;
  testing::TempDir dir;
  serve::NginxProcess nginx(launchIn(dir.path(), startsWorkers(dir.path())).launch);
  const pid_t master = nginx.pid();
  const std::vector<pid_t> workers = workersIn(dir.path());
  ASSERT_EQ(workers.size(), 2u) << "the stand-in started no workers";
  ASSERT_EQ(::kill(master, SIGKILL), 0);
  ASSERT_TRUE(endsWithin20s(nginx));
  ASSERT_EQ(::waitpid(master, nullptr, 0), master);
  nginx.stop();
  for (pid_t w : workers) {
    ::kill(w, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(w, &status, 0), w);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
        << "stop() signalled a group that was no longer its own (status " << status << ")";
  }
}

}  // namespace
}  // namespace lumora::serve_test
