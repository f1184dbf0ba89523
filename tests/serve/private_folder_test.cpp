// The private folder a run keeps nginx's configuration and the key in. The
// attacker is a local user (daemon) who owns a folder, or can write to one,
// on the way to the temporary folder root is started with: root refuses it
// at start and makes nothing there. Whoever runs it, every file of the folder
// is made anew (no link, FIFO or file at its name is used), read back through
// the folder held, and the folder is removed through descriptors, no link
// followed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "bounded.h"
#include "content_tree.h"
#include "lumora-serve/owned_fd.h"
#include "lumora-serve/private_folder.h"
#include "subprocess.h"
#include "test_user.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;
using serve::PrivateFolder;
using serve::TempBase;

const std::string Kept = "a file outside the private folder";

// --- the temporary folder root may use

struct BaseCase {
  const char* name;
  // Makes the case below base and returns TMPDIR's value.
  std::function<std::filesystem::path(const std::filesystem::path& base, const User& attacker)> make;
  const char* accepted;   // the real path used, below base ("" for /tmp); nullptr: refused
  const char* refusedAt;  // the folder or link named, below base
  const char* who;        // who the refusal names
  const char* unusedBecause = nullptr;  // why the setting is not used, when /tmp is
  uid_t euid = 0;                       // whose run it is
};

void PrintTo(const BaseCase& c, std::ostream* os) { *os << c.name; }

class TempBaseRule : public ::testing::TestWithParam<BaseCase> {
 public:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the folder rule is root's: these tests need root";
    const auto a = userNamed(Attacker);
    if (!a) GTEST_SKIP() << "needs a user " << Attacker;
    attacker = *a;
    base = folder(std::filesystem::canonical(dir.path()), 0755);
  }
  testing::TempDir dir;
  std::filesystem::path base;
  User attacker;
};

TEST_P(TempBaseRule, TakesOnlyAFolderNoOtherUserCanChange) {
  const BaseCase& c = GetParam();
  const std::filesystem::path tmpdir = c.make(base, attacker);
  if (c.accepted) {
    TempBase got = serve::openTempBase("TMPDIR", tmpdir.string(), c.euid);
    EXPECT_TRUE(got.fd);
    EXPECT_EQ(got.path, *c.accepted ? base / c.accepted : std::filesystem::path("/tmp"));
    const std::string unused =
        c.unusedBecause ? tmpdir.string() + " (TMPDIR) is not used: " + c.unusedBecause + "; the private folder is made in /tmp"
                        : "";
    EXPECT_EQ(got.unused, unused);
    return;
  }
  const auto before = namesIn(tmpdir);
  try {
    serve::openTempBase("TMPDIR", tmpdir.string(), c.euid);
    FAIL() << tmpdir << " was taken";
  } catch (const std::runtime_error& e) {
    const std::string said = e.what();
    EXPECT_EQ(said.rfind("the temporary folder " + tmpdir.string() + " (TMPDIR) is not root's alone: ", 0), 0u) << said;
    EXPECT_NE(said.find((base / c.refusedAt).string()), std::string::npos) << said;
    EXPECT_NE(said.find(c.who), std::string::npos) << said;
    EXPECT_NE(said.find("unset TMPDIR, or point it at a folder that only root can change"), std::string::npos) << said;
  }
  EXPECT_EQ(namesIn(tmpdir), before) << "something was made in a refused folder";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, TempBaseRule,
    ::testing::Values(
        BaseCase{"roots_0755", [](auto& b, auto&) { return folder(b / "t", 0755); }, "t", nullptr, nullptr},
        BaseCase{"roots_sticky_1777", [](auto& b, auto&) { return folder(b / "t", 01777); }, "t", nullptr, nullptr},
        BaseCase{"roots_0777_not_sticky", [](auto& b, auto&) { return folder(b / "t", 0777); }, nullptr, "t",
                 "every user"},
        BaseCase{"roots_group_writable",
                 [](auto& b, auto& a) { return folder(b / "t", 0775, 0, a.gid); }, nullptr, "t",
                 "the group daemon"},
        BaseCase{"a_users_folder", [](auto& b, auto& a) { return folder(b / "t", 0755, a.uid, a.gid); }, nullptr, "t",
                 "daemon, its owner"},
        BaseCase{"roots_folder_under_a_users",
                 [](auto& b, auto& a) {
                   folder(b / "u", 0755, a.uid, a.gid);
                   return folder(b / "u" / "t", 0755);
                 },
                 nullptr, "u", "daemon, its owner"},
        BaseCase{"sticky_above_a_users",
                 [](auto& b, auto& a) {
                   folder(b / "s", 01777);
                   return folder(b / "s" / "t", 0700, a.uid, a.gid);
                 },
                 nullptr, "s/t", "daemon, its owner"},
        BaseCase{"users_link_on_the_way",
                 [](auto& b, auto& a) {
                   folder(b / "t", 0755);
                   std::filesystem::create_directory_symlink(b / "t", b / "link");
                   EXPECT_EQ(::lchown((b / "link").c_str(), a.uid, a.gid), 0);
                   return b / "link";
                 },
                 nullptr, "link", "is a link that daemon owns"},
        // The link is followed, and the folder it leads to is what is checked and used.
        BaseCase{"roots_link_to_a_root_folder",
                 [](auto& b, auto&) {
                   folder(b / "t", 0755);
                   std::filesystem::create_directory_symlink(b / "t", b / "link");
                   return b / "link";
                 },
                 "t", nullptr, nullptr},
        BaseCase{"roots_link_to_a_users_folder",
                 [](auto& b, auto& a) {
                   folder(b / "t", 0755, a.uid, a.gid);
                   std::filesystem::create_directory_symlink(b / "t", b / "link");
                   return b / "link";
                 },
                 nullptr, "t", "daemon, its owner"},
        // A setting that names no folder, or one nginx cannot be told of, is
        // not used, and the user is told: /tmp is.
        BaseCase{"not_a_folder",
                 [](auto& b, auto&) {
                   writeText(b / "file", "x");
                   return b / "file";
                 },
                 "", nullptr, nullptr, "it names no folder"},
        BaseCase{"a_path_nginx_cannot_hold", [](auto& b, auto&) { return folder(b / "a b;", 0755); }, "", nullptr,
                 nullptr,
                 "nginx's configuration cannot hold a path with a space, a quote, a control character or any of "
                 "\\ $ ; { } #"},
        // A user's run takes whatever folder the user names.
        BaseCase{"a_users_run_in_another_users_folder",
                 [](auto& b, auto& a) { return folder(b / "t", 0777, a.uid, a.gid); }, "t", nullptr, nullptr, nullptr,
                 1}),
    [](const auto& p) { return std::string(p.param.name); });

// lumora-serve as a command, with a tree anyone may read and a folder of the
// attacker's.
class TempBaseCommand : public ::testing::Test {
 public:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the folder rule is root's, and running as another user needs root";
    const auto a = userNamed(Attacker);
    if (::access(SetPriv, X_OK) != 0 || !a) GTEST_SKIP() << "needs " << SetPriv << " and a user " << Attacker;
    attacker = *a;
    base = folder(std::filesystem::canonical(dir.path()), 0755);
    writeTree(base / "tree", sampleFiles());
    theirs = folder(base / "theirs", 0755, attacker.uid, attacker.gid);
  }
  // lumora-serve with TMPDIR set, run by user (root when none).
  std::unique_ptr<Subprocess> serve(const std::optional<User>& user) const {
    std::vector<std::string> args = user ? asUser(*user) : std::vector<std::string>{};
    args.insert(args.end(), {"/usr/bin/env", "TMPDIR=" + theirs.string(), LUMORA_SERVE_EXE, "--root",
                             (base / "tree").string(), "--https-port", "0", "--probe-port", "0"});
    const std::string program = user ? SetPriv : args.front();
    if (!user) args.erase(args.begin());
    return std::make_unique<Subprocess>(program, args, base / "stderr.txt");
  }
  testing::TempDir dir;
  std::filesystem::path base;
  std::filesystem::path theirs;
  User attacker;
};

// Root with TMPDIR in a folder the attacker owns, while the attacker's own
// process waits to rename whatever appears there: refused at start, naming
// the folder and the attacker, and nothing is made there.
TEST_F(TempBaseCommand, RootWithTmpdirInAUsersFolderIsRefusedAndMakesNothingThere) {
  std::vector<std::string> renamer = asUser(attacker);
  renamer.insert(renamer.end(), {"/bin/sh", "-c",
                                 "cd " + theirs.string() +
                                     " && while :; do for d in lumora-serve-*; do [ -d \"$d\" ] && mv \"$d\" aside; "
                                     "done; sleep 0.01; done"});
  Subprocess attackerRuns(SetPriv, renamer, base / "attacker.txt");

  auto root = serve(std::nullopt);
  EXPECT_EQ(root->readLine(30s), std::nullopt) << "started";
  EXPECT_EQ(root->wait(30s), 1);
  const std::string said = readText(base / "stderr.txt");
  EXPECT_NE(said.find("the temporary folder " + theirs.string() + " (TMPDIR) is not root's alone: " +
                      theirs.string() + " can be changed by daemon, its owner"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("unset TMPDIR"), std::string::npos) << said;
  attackerRuns.signal(SIGKILL);
  EXPECT_TRUE(namesIn(theirs).empty()) << "something was made in the attacker's folder";
}

// A user's run keeps its folder in whatever TMPDIR that user names, and
// removes it at the end.
TEST_F(TempBaseCommand, AUsersRunUsesTheirOwnTmpdir) {
  auto theirRun = serve(attacker);
  const auto line = theirRun->readLine(30s);
  ASSERT_TRUE(line && line->rfind("lumora-serve: https://", 0) == 0) << readText(base / "stderr.txt");
  const auto names = namesIn(theirs);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names.front().rfind("lumora-serve-", 0), 0u) << names.front();
  struct stat st {};
  ASSERT_EQ(::stat((theirs / names.front()).c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, attacker.uid);
  theirRun->signal(SIGTERM);
  EXPECT_EQ(theirRun->wait(30s), 0);
  EXPECT_TRUE(namesIn(theirs).empty()) << "the folder was left";
}

// --- the files of the folder

class PrivateFolderFiles : public ::testing::Test {
 public:
  void SetUp() override {
    base = std::filesystem::canonical(dir.path());
    std::filesystem::create_directories(base / "temp");
    writeText(base / "outside" / "kept.txt", Kept);
    writeText(base / "outside" / "deeper" / "kept.txt", Kept);
  }
  TempBase tempBase() const { return serve::openTempBase("TMPDIR", (base / "temp").string(), ::geteuid()); }
  void expectOutsideWhole() const {
    EXPECT_EQ(readText(base / "outside" / "kept.txt"), Kept);
    EXPECT_EQ(readText(base / "outside" / "deeper" / "kept.txt"), Kept);
  }
  testing::TempDir dir;
  std::filesystem::path base;
};

TEST_F(PrivateFolderFiles, IsMadeInTheTemporaryFolderOnlyItsUserCanEnter) {
  PrivateFolder f(tempBase());
  EXPECT_EQ(f.path().parent_path(), base / "temp");
  struct stat st {};
  ASSERT_EQ(::lstat(f.path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(readText(f.path() / "owner.pid"), std::to_string(::getpid()) + "\n");
}

// Opening a FIFO waits for its other end: past the bound, the other end is
// opened, and held until the wait that should not have happened has ended.
serve::OwnedFd openOtherEnd(const std::filesystem::path& fifo, int flags) {
  return serve::OwnedFd(::open(fifo.c_str(), flags | O_NONBLOCK | O_CLOEXEC));
}

// Whatever is at a name already (a link, a FIFO, a file of someone's) is
// neither written through nor waited on: the name is refused.
TEST_F(PrivateFolderFiles, AFileIsMadeAnewAndNothingAtItsNameIsUsed) {
  PrivateFolder f(tempBase());
  std::filesystem::create_symlink(base / "outside" / "kept.txt", f.path() / "link");
  ASSERT_EQ(::mkfifo((f.path() / "fifo").c_str(), 0600), 0);
  writeText(f.path() / "file", "theirs");
  for (const char* name : {"link", "fifo", "file"}) {
    for (const bool write : {true, false}) {
      bool refused = false;
      serve::OwnedFd otherEnd;
      const bool inTime = returnsWithin(
          10s,
          [&] {
            try {
              if (write) {
                f.write(name, "ours");
              } else {
                f.create(name);
              }
            } catch (const std::runtime_error&) {
              refused = true;
            }
          },
          [&] { otherEnd = openOtherEnd(f.path() / "fifo", O_RDONLY); });
      EXPECT_TRUE(inTime) << (write ? "write " : "create ") << name << " waited on what was at the name";
      EXPECT_TRUE(refused) << (write ? "write " : "create ") << name << " used what was at the name";
    }
  }
  expectOutsideWhole();
  EXPECT_EQ(readText(f.path() / "file"), "theirs");
  f.write("new", "ours");
  EXPECT_EQ(f.read("new"), "ours");
  struct stat st {};
  ASSERT_EQ(::stat((f.path() / "new").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PrivateFolderFiles, ReadsOnlyARegularFileAtTheNameAndWaitsOnNothing) {
  PrivateFolder f(tempBase());
  std::filesystem::create_symlink(base / "outside" / "kept.txt", f.path() / "link");
  ASSERT_EQ(::mkfifo((f.path() / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directory(f.path() / "folder");
  for (const char* name : {"link", "fifo", "folder", "missing"}) {
    std::string got = "not read";
    serve::OwnedFd otherEnd;
    const bool inTime =
        returnsWithin(10s, [&] { got = f.read(name); }, [&] { otherEnd = openOtherEnd(f.path() / "fifo", O_WRONLY); });
    EXPECT_TRUE(inTime) << name << ": the read waited on what was at the name";
    EXPECT_EQ(got, "") << name;
  }
}

TEST_F(PrivateFolderFiles, ReadsTheLastPartOfALargeFile) {
  PrivateFolder f(tempBase());
  const std::string big = sampleBytes(PrivateFolder::MaxReadBytes + 1000, 7);
  writeText(f.path() / "error.log", big);
  EXPECT_TRUE(f.read("error.log") == big.substr(1000));
}

// A link placed inside the folder, at any depth, is removed as a link: what
// it leads to is left whole.
TEST_F(PrivateFolderFiles, RemovingItRemovesLinksInItAndNotWhatTheyLeadTo) {
  auto f = std::make_unique<PrivateFolder>(tempBase());
  const auto p = f->path();
  writeText(p / "body" / "00" / "file", "x");
  std::filesystem::create_directory_symlink(base / "outside", p / "toOutside");
  std::filesystem::create_directory_symlink(base / "outside", p / "body" / "00" / "toOutside");
  std::filesystem::create_symlink(base / "outside" / "kept.txt", p / "body" / "toFile");
  ASSERT_EQ(::mkfifo((p / "body" / "fifo").c_str(), 0600), 0);
  f->removeEntry("body");
  EXPECT_FALSE(std::filesystem::exists(p / "body"));
  expectOutsideWhole();
  f.reset();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(p)));
  expectOutsideWhole();
}

// Renamed aside while the run holds it, with another folder put at its name
// (empty, or not): the folder held is what is removed, wherever it is now,
// and the one at its name is left as it is.
TEST_F(PrivateFolderFiles, RemovingItRemovesTheFolderHeldAndNothingAtItsName) {
  for (const bool emptyAtTheName : {true, false}) {
    auto f = std::make_unique<PrivateFolder>(tempBase());
    const auto p = f->path();
    f->write("server.key", "key");
    std::filesystem::rename(p, base / "temp" / "aside");
    std::filesystem::create_directory(p);
    if (!emptyAtTheName) writeText(p / "kept.txt", Kept);
    f.reset();
    EXPECT_TRUE(std::filesystem::is_directory(p)) << "the folder at its name was removed";
    EXPECT_EQ(namesIn(p), emptyAtTheName ? std::vector<std::string>{} : std::vector<std::string>{"kept.txt"});
    EXPECT_FALSE(std::filesystem::exists(base / "temp" / "aside")) << "the folder held was left";
    std::filesystem::remove_all(p);
  }
}

// A killed run's folder is removed by the next run in the same way.
TEST_F(PrivateFolderFiles, ALeftFolderIsRemovedWithoutFollowingItsLinks) {
  const auto left = base / "temp" / "lumora-serve-left01";
  writeText(left / "owner.pid", "4194000\n");
  writeText(left / "body" / "file", "x");
  std::filesystem::create_directory_symlink(base / "outside", left / "body" / "toOutside");
  std::filesystem::create_directory_symlink(base / "outside", left / "toOutside");
  PrivateFolder f(tempBase());
  EXPECT_FALSE(std::filesystem::exists(left));
  expectOutsideWhole();
}

}  // namespace
}  // namespace lumora::serve_test
