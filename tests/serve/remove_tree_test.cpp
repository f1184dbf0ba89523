// Removing a tree through descriptors: each entry is looked at once, however
// deep the tree, and what cannot be removed is left and named once (not
// every folder above it), never tried again without bound. Links are
// removed as links. Each removal runs within a bound, so that one that spins
// fails instead of hanging.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bounded.h"
#include "content_tree.h"
#include "lumora-serve/owned_fd.h"
#include "lumora-serve/remove_tree.h"
#include "test_support.h"
#include "unremovable.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;
using serve::Removal;

const std::string Kept = "a file outside the tree";

class RemoveTree;

struct RemovalCase {
  const char* name;
  // Makes the tree below top and returns every "path: why" it must leave.
  std::function<std::vector<std::string>(RemoveTree&)> make;
  // Run in the child before the removal; what it returns, when not empty,
  // is why the test is skipped.
  std::function<std::string(RemoveTree&)> inChild = nullptr;
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

class RemoveTree : public ::testing::TestWithParam<RemovalCase> {
 public:
  void SetUp() override {
    base = std::filesystem::canonical(dir.path());
    top = base / "top";
    std::filesystem::create_directories(top);
    writeText(base / "outside" / "kept.txt", Kept);
  }
  // What removing it says; the test is skipped where it cannot be made.
  std::string stuck(const std::string& path) {
    std::filesystem::create_directories((top / path).parent_path());
    stuckFiles.push_back(std::make_unique<Unremovable>(top / path));
    if (!stuckFiles.back()->made()) skip = stuckFiles.back()->whyNot();
    return path + ": " + stuckFiles.back()->why();
  }
  testing::TempDir dir;
  std::filesystem::path base;
  std::filesystem::path top;
  std::string skip;
  std::vector<std::unique_ptr<Unremovable>> stuckFiles;  // after dir: released before it is removed
  void TearDown() override {
    std::error_code ec;
    std::filesystem::permissions(top / "closed", std::filesystem::perms::owner_all, ec);
  }
};

// "count\npath: why\n..." as the child saw it.
std::string described(const Removal& r) {
  std::string out = std::to_string(r.count()) + "\n";
  for (const auto& left : r.named()) out += left.path + ": " + left.why + "\n";
  return out;
}

// Every path still below top (no link followed).
std::vector<std::string> remaining(const std::filesystem::path& top) {
  std::vector<std::string> paths;
  for (const auto& e :
       std::filesystem::recursive_directory_iterator(top, std::filesystem::directory_options::skip_permission_denied))
    paths.push_back(std::filesystem::relative(e.path(), top).string());
  return paths;
}

TEST_P(RemoveTree, LooksAtEachEntryOnceAndNamesWhatItLeavesOnce) {
  const std::vector<std::string> mustLeave = GetParam().make(*this);
  if (!skip.empty()) GTEST_SKIP() << skip;
  const auto said = inChildWithin(60s, [&] {
    const std::string skipped = GetParam().inChild ? GetParam().inChild(*this) : "";
    if (!skipped.empty()) return "skip " + skipped;
    // Opened here, so that a mount made in the child's namespace is seen.
    const serve::OwnedFd topFd(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return described(serve::removeContents(topFd.get()));
  });
  ASSERT_TRUE(said) << "the removal did not end within 60 s";
  if (said->rfind("skip ", 0) == 0) GTEST_SKIP() << said->substr(5);
  std::istringstream lines(*said);
  std::size_t count = 0;
  lines >> count;
  lines.ignore();
  std::vector<std::string> named;
  for (std::string line; std::getline(lines, line);) named.push_back(line);

  EXPECT_EQ(count, mustLeave.size()) << *said;
  EXPECT_EQ(named.size(), std::min(mustLeave.size(), Removal::MaxNamed)) << *said;
  EXPECT_EQ(std::set<std::string>(named.begin(), named.end()).size(), named.size()) << "named twice: " << *said;
  for (const auto& line : named)
    EXPECT_NE(std::find(mustLeave.begin(), mustLeave.end(), line), mustLeave.end()) << "named: " << line;

  // What is still there is what was left, the folders above it, and what it holds.
  for (const auto& path : remaining(top)) {
    const bool ofLeft = std::any_of(mustLeave.begin(), mustLeave.end(), [&](const std::string& line) {
      const std::string left = line.substr(0, line.find(": "));
      return left.rfind(path, 0) == 0 || path.rfind(left, 0) == 0;
    });
    EXPECT_TRUE(ofLeft) << path << " was left, and not named";
  }
  EXPECT_EQ(readText(base / "outside" / "kept.txt"), Kept);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, RemoveTree,
    ::testing::Values(
        RemovalCase{"files_links_and_fifos",
                    [](RemoveTree& tree) {
                      writeText(tree.top / "a" / "b" / "file", "x");
                      std::filesystem::create_directory_symlink(tree.base / "outside", tree.top / "toOutside");
                      std::filesystem::create_directory_symlink(tree.base / "outside", tree.top / "a" / "toOutside");
                      std::filesystem::create_symlink(tree.base / "outside" / "kept.txt", tree.top / "a" / "b" / "toFile");
                      EXPECT_EQ(::mkfifo((tree.top / "a" / "fifo").c_str(), 0600), 0);
                      return std::vector<std::string>{};
                    }},
        RemovalCase{"deeper_than_the_limit",
                    [](RemoveTree& tree) {
                      std::filesystem::create_directories(tree.top / nestedFolders(70));
                      writeText(tree.top / nestedFolders(70) / "file", "x");
                      return std::vector<std::string>{nestedFolders(serve::MaxRemovalDepth + 1) + ": more than 64 folders deep"};
                    }},
        RemovalCase{"one_that_cannot_be_removed_deep_down",
                    [](RemoveTree& tree) {
                      writeText(tree.top / "d1" / "side" / "file", "x");
                      writeText(tree.top / nestedFolders(5) / "beside", "x");
                      return std::vector<std::string>{tree.stuck(nestedFolders(12) + "/stuck")};
                    }},
        RemovalCase{"more_than_can_be_named",
                    [](RemoveTree& tree) {
                      std::vector<std::string> left;
                      for (int i = 0; i < 15; ++i) left.push_back(tree.stuck("s" + std::to_string(i) + "/stuck"));
                      return left;
                    }},
        // Another file system mounted in the tree is not emptied: the
        // mount, made in a mount namespace of the child's, is left.
        RemovalCase{"a_mount_point",
                    [](RemoveTree& tree) {
                      std::filesystem::create_directories(tree.top / "mounted");
                      writeText(tree.top / "beside" / "file", "x");
                      return std::vector<std::string>{"mounted: another file system is mounted there"};
                    },
                    [](RemoveTree& tree) -> std::string {
                      if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                          ::mount("lumora-test", (tree.top / "mounted").c_str(), "tmpfs", 0, nullptr) != 0)
                        return std::string("cannot mount a file system here: ") + std::strerror(errno);
                      writeText(tree.top / "mounted" / "kept.txt", Kept);
                      return "";
                    }},
        RemovalCase{"a_folder_that_cannot_be_read",
                    [](RemoveTree& tree) {
                      if (::geteuid() == 0) tree.skip = "root reads every folder";
                      std::filesystem::create_directories(tree.top / "closed");
                      writeText(tree.top / "open" / "file", "x");
                      EXPECT_EQ(::chmod((tree.top / "closed").c_str(), 0300), 0);
                      return std::vector<std::string>{"closed: Permission denied"};
                    }}),
    [](const auto& p) { return std::string(p.param.name); });

std::vector<std::string> openDescriptors() { return namesIn("/proc/self/fd"); }

// A listing that fails is not an empty folder, and leaves no descriptor open.
TEST(EntryNames, TellsAFailedListingFromAnEmptyFolder) {
  testing::TempDir dir;
  writeText(dir.path() / "file", "x");
  std::filesystem::create_directories(dir.path() / "empty");
  const serve::OwnedFd file(::open((dir.path() / "file").c_str(), O_RDONLY | O_CLOEXEC));
  const serve::OwnedFd empty(::open((dir.path() / "empty").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const auto before = openDescriptors();

  errno = 0;
  EXPECT_EQ(serve::entryNames(file.get()), std::nullopt);
  EXPECT_EQ(errno, ENOTDIR);
  const auto names = serve::entryNames(empty.get());
  ASSERT_TRUE(names);
  EXPECT_TRUE(names->empty());
  EXPECT_EQ(openDescriptors(), before) << "a descriptor was left open";
}

}  // namespace
}  // namespace lumora::serve_test
