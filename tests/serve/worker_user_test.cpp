// Who nginx's workers run as, and trees they cannot read: started by root,
// the workers run as the server's own account, never as root, the tree's
// owner or nobody, and a missing account is refused at start with the
// command that makes it; a tree they cannot read is refused at start, naming
// the tree and the account.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <httplib.h>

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

constexpr uid_t NobodyUid = 65534;
constexpr const char* OtherUser = "daemon";

ServeOptions servingAnyPort(const std::filesystem::path& root) {
  ServeOptions o;
  o.root = root;
  o.httpsPort = 0;
  o.probePort = 0;
  return o;
}

int statusOf(const ContentServer& s, const std::string& path) {
  httplib::SSLClient c("127.0.0.1", s.httpsPort());
  c.enable_server_certificate_verification(false);
  auto res = c.Get(path);
  return res ? res->status : -1;
}

std::vector<pid_t> workersOf(const ContentServer& s) {
  auto all = nginxOf(::getpid(), s.privateFolder().string());
  return all.empty() ? all : std::vector<pid_t>(all.begin() + 1, all.end());
}

// The account's user id; fails the test when root has none to run as.
uid_t accountUid() {
  const passwd* pw = ::getpwnam(serve::WorkerAccount);
  if (!pw) ADD_FAILURE() << "no account " << serve::WorkerAccount << "; scripts/bootstrap makes it";
  return pw ? pw->pw_uid : 0;
}

struct OwnerCase {
  const char* name;
  const char* owner;  // the tree's owner; nullptr: root
};

class WorkersOfRoot : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(WorkersOfRoot, RunAsTheServersOwnAccount) {
  if (::geteuid() != 0) GTEST_SKIP() << "the workers' user is chosen only when root starts the server";
  if (GetParam().owner && !::getpwnam(GetParam().owner)) GTEST_SKIP() << "no user " << GetParam().owner;
  const uid_t expectedUid = accountUid();
  ASSERT_NE(expectedUid, 0u);
  ASSERT_NE(expectedUid, NobodyUid);
  testing::TempDir dir;
  const auto tree = dir.path() / "tree";
  writeTree(tree, sampleFiles());
  if (const char* owner = GetParam().owner) {
    const passwd* pw = ::getpwnam(owner);
    for (const auto& e : std::filesystem::recursive_directory_iterator(tree))
      ASSERT_EQ(::lchown(e.path().c_str(), pw->pw_uid, pw->pw_gid), 0);
    ASSERT_EQ(::chown(tree.c_str(), pw->pw_uid, pw->pw_gid), 0);
  }
  ContentServer s(servingAnyPort(tree));
  s.start();
  EXPECT_EQ(statusOf(s, "/Lumora/Math_01/q01.lcm"), 200);
  const auto workers = workersOf(s);
  ASSERT_FALSE(workers.empty());
  for (pid_t w : workers) EXPECT_EQ(userIds(w), std::vector<uid_t>(4, expectedUid)) << commandLine(w);
  // The master read the key before the workers started; it stays root's alone.
  struct stat key {};
  ASSERT_EQ(::stat((s.privateFolder() / "server.key").c_str(), &key), 0);
  EXPECT_EQ(key.st_uid, 0u);
  EXPECT_EQ(key.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(Owners, WorkersOfRoot,
                         ::testing::Values(OwnerCase{"tree_of_root", nullptr}, OwnerCase{"tree_of_a_user", OtherUser}),
                         [](const auto& p) { return std::string(p.param.name); });

// Without its account, a server started by root does not start, and says
// how to make it.
TEST(WorkersOfRootAccount, AMissingOneIsRefusedNamingTheCommandThatMakesIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a server started by a user needs no account";
  testing::TempDir dir;
  writeTree(dir.path() / "tree", sampleFiles());
  ServeOptions o = servingAnyPort(dir.path() / "tree");
  o.workerAccount = "lumora-serve-none";
  ASSERT_EQ(::getpwnam(o.workerAccount.c_str()), nullptr);
  ContentServer s(o);
  try {
    s.start();
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    const std::string said = e.what();
    EXPECT_NE(said.find("useradd --system --user-group --no-create-home --home-dir /nonexistent --shell "
                        "/usr/sbin/nologin lumora-serve-none"),
              std::string::npos)
        << said;
  }
}

// scripts/run in a container: a checkout in root's own home folder, which
// the account may not enter. The workers need only the tree itself.
TEST(WorkersOfRootTree, ServeATreeInAFolderOnlyRootCanEnter) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  testing::TempDir dir;
  const auto home = dir.path() / "root-home";
  std::filesystem::create_directories(home);
  std::filesystem::permissions(home, std::filesystem::perms::owner_all);
  writeTree(home / "build" / "server", sampleFiles());
  ContentServer s(servingAnyPort(home / "build" / "server"));
  s.start();
  EXPECT_EQ(statusOf(s, "/Lumora/Math_01/q01.lcm"), 200);
  for (pid_t w : workersOf(s)) EXPECT_EQ(userIds(w), std::vector<uid_t>(4, accountUid())) << commandLine(w);
}

struct ReadCase {
  const char* name;
  const char* takeAway;  // relative to the tree; made unreadable (mode 0)
  const char* at;        // where the message says the tree cannot be read; nullptr: it starts
};

class UnreadableTree : public ::testing::TestWithParam<ReadCase> {
 public:
  ~UnreadableTree() override {
    // Put the mode back so that the folder can be removed.
    std::error_code ec;
    std::filesystem::permissions(tree() / GetParam().takeAway, std::filesystem::perms::owner_all, ec);
  }
  std::filesystem::path tree() const { return dir.path() / "tree"; }
  testing::TempDir dir;
};

// Run by root, the workers are the account; run by a user, that user.
// Either way they cannot read what has mode 0.
std::string workersName() {
  if (::geteuid() == 0) return serve::WorkerAccount;
  const passwd* pw = ::getpwuid(::geteuid());
  return pw ? pw->pw_name : "uid " + std::to_string(::geteuid());
}

TEST_P(UnreadableTree, IsRefusedAtStartNamingTheTreeAndTheUser) {
  writeTree(tree(), sampleFiles());
  for (const char* other : {".git/config", "notes.txt"}) writeText(tree() / other, "not content");
  std::filesystem::permissions(tree() / GetParam().takeAway, std::filesystem::perms::none);
  ContentServer s(servingAnyPort(tree()));
  if (!GetParam().at) {
    s.start();
    EXPECT_EQ(statusOf(s, "/Lumora/Math_01/q01.lcm"), 200);
    return;
  }
  try {
    s.start();
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    const std::string said = e.what();
    const std::string canonicalTree = std::filesystem::canonical(tree()).string();
    EXPECT_NE(said.find("run as " + workersName() + ", who cannot read the content tree " + canonicalTree),
              std::string::npos)
        << said;
    if (*GetParam().at) {
      EXPECT_NE(said.find(std::string("(at ") + GetParam().at + ")"), std::string::npos) << said;
    }
    EXPECT_NE(said.find("chmod -R"), std::string::npos) << said;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, UnreadableTree,
    ::testing::Values(ReadCase{"tree_folder", "", ""}, ReadCase{"lumora_folder", "Lumora", "Lumora"},
                      ReadCase{"server_folder", "Lumora/Sci_02", "Lumora/Sci_02"},
                      ReadCase{"file", "Lumora/Math_01/q03.lcm", "Lumora/Math_01/q03.lcm"},
                      // What is never served need not be readable.
                      ReadCase{"dot_folder", ".git", nullptr}, ReadCase{"file_outside_lumora", "notes.txt", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumora::serve_test
