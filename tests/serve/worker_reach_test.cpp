// Who can reach nginx's processes when root serves a tree: the tree's owner
// and nobody, each from a process of its own, can neither signal any of them,
// nor read their memory (which holds the key), nor take their descriptors
// (the listening sockets).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "content_tree.h"
#include "lumora-serve/content_server.h"
#include "process_table.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using serve::ContentServer;
using serve::ServeOptions;

// What user may do to each of pids, from a process of its own: one line per
// process it reached and how.
std::string reachedAs(const passwd& user, const std::vector<pid_t>& pids) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    std::string said;
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.pw_gid) != 0 || ::setuid(user.pw_uid) != 0) {
      said = "could not become the user";
    } else {
      for (pid_t pid : pids) {
        const std::string p = std::to_string(pid);
        if (::kill(pid, 0) == 0) said += p + ": signalled\n";
        int mem = ::open(("/proc/" + p + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        if (mem >= 0) said += p + ": memory opened\n";
        int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
        for (int fd = 0; pidfd >= 0 && fd < 64; ++fd) {
          int got = static_cast<int>(::syscall(SYS_pidfd_getfd, pidfd, fd, 0));
          if (got >= 0) said += p + ": descriptor " + std::to_string(fd) + " taken\n";
        }
      }
    }
    ssize_t written = ::write(pipeFds[1], said.data(), said.size());
    ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  ::close(pipeFds[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    said += "the attacker's process failed";
  return said;
}

struct Attacker {
  const char* name;
  const char* user;       // whose process tries
  const char* treeOwner;  // nullptr: root
};

class NginxOfRoot : public ::testing::TestWithParam<Attacker> {};

TEST_P(NginxOfRoot, CannotBeSignalledReadOrRobbedOfDescriptors) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a server started by root hands its workers to another account";
  const passwd* attacker = ::getpwnam(GetParam().user);
  if (!attacker) GTEST_SKIP() << "no user " << GetParam().user;
  const passwd attackerCopy = *attacker;
  testing::TempDir dir;
  const auto tree = dir.path() / "tree";
  writeTree(tree, sampleFiles());
  if (const char* owner = GetParam().treeOwner) {
    const passwd* pw = ::getpwnam(owner);
    ASSERT_NE(pw, nullptr);
    ASSERT_EQ(::chown(tree.c_str(), pw->pw_uid, pw->pw_gid), 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree))
      ASSERT_EQ(::lchown(e.path().c_str(), pw->pw_uid, pw->pw_gid), 0);
  }
  ServeOptions o;
  o.root = tree;
  o.httpsPort = 0;
  o.probePort = 0;
  ContentServer s(o);
  s.start();
  const auto nginx = nginxOf(::getpid(), s.privateFolder().string());
  ASSERT_GE(nginx.size(), 2u) << "a master and its workers";
  EXPECT_EQ(reachedAs(attackerCopy, nginx), "");
}

INSTANTIATE_TEST_SUITE_P(Users, NginxOfRoot,
                         ::testing::Values(Attacker{"the_trees_owner", "daemon", "daemon"},
                                           Attacker{"nobody_where_root_owns_the_tree", "nobody", nullptr}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumora::serve_test
