// nginx as our child (NginxProcess): the stdio it is given.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "content_tree.h"
#include "lumora-serve/nginx_process.h"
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

class ClosedStdio : public ::testing::TestWithParam<std::vector<int>> {};

// Started with some of our stdin, stdout and stderr closed, the files opened
// for nginx's stdio take those numbers: nginx must still get all three.
TEST_P(ClosedStdio, NginxStillGetsAllThree) {
  testing::TempDir dir;
  serve::NginxLaunch launch;
  launch.program = saysOnStderr(dir.path()).string();
  launch.prefix = dir.path();
  launch.config = dir.path() / "nginx.conf";
  launch.errorLog = dir.path() / "error.log";
  launch.output = dir.path() / "nginx.out";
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
  EXPECT_NE(readText(launch.output).find("said on stderr"), std::string::npos) << readText(launch.output);
}

INSTANTIATE_TEST_SUITE_P(Fds, ClosedStdio,
                         ::testing::Values(std::vector<int>{0}, std::vector<int>{0, 2}, std::vector<int>{1, 2},
                                           std::vector<int>{0, 1, 2}),
                         [](const auto& p) {
                           std::string name = "closed";
                           for (int fd : p.param) name += "_" + std::to_string(fd);
                           return name;
                         });

}  // namespace
}  // namespace lumora::serve_test
