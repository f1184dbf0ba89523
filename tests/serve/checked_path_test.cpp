// The walk that opens the paths lumora-serve is given: it ends where the
// kernel's own lookup ends when it may follow every link, and refuses, naming
// it, the first link whose owner the rule does not trust. The links here are
// this process's own: a rule that trusts another user refuses them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "content_tree.h"
#include "lumora-serve/checked_path.h"
#include "platform/atomic_file.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using serve::LinkRefused;
using serve::LinkRule;

// Gives a rule that follows a link only when this user owns it. anyOwner is switched off so that
// the owner counts.
LinkRule trusting(uid_t owner) {
  LinkRule r;
  r.anyOwner = false;
  r.owner = owner;
  return r;
}
// The tests make their links themselves, so the links belong to the effective user and this rule
// follows them all.
LinkRule mine() { return trusting(::geteuid()); }
// A user who is not this process (root, or daemon when the tests run as root).
LinkRule someoneElses() { return trusting(::geteuid() == 0 ? 1 : 0); }

// A path to walk and the link a refusal has to name. Where several links lie on the way it is the
// first met: "chain/b/file" goes through chain and then toA, and chain is named.
struct WalkCase {
  const char* name;
  const char* path;       // below the fixture's folder
  const char* firstLink;  // below the fixture's folder; nullptr: none on the way
};

class CheckedWalk : public ::testing::TestWithParam<WalkCase> {
 public:
  void SetUp() override {
    // The temporary folder may itself be reached through a link. Resolved here, the paths hold no
    // link but those made below, and no other can be refused first.
    base = std::filesystem::canonical(dir.path());
    writeText(base / "a" / "b" / "file", "file");
    // A relative target is looked up from the folder that holds the link, while the absolute one
    // below starts again at the root of the file system.
    std::filesystem::create_directory_symlink("a", base / "toA");
    std::filesystem::create_directory_symlink(base / "a" / "b", base / "absToB");
    std::filesystem::create_symlink("file", base / "a" / "b" / "toFile");
    std::filesystem::create_directory_symlink("toA", base / "chain");
    // Leads from a back to base, so "a/up/a/b/file" ends at a/b/file after passing through a
    // twice.
    std::filesystem::create_directory_symlink("..", base / "a" / "up");
    // Two links that name each other: a walk that follows them must give up by itself, with the
    // error the kernel gives.
    std::filesystem::create_symlink("loop2", base / "loop1");
    std::filesystem::create_symlink("loop1", base / "loop2");
  }
  // Joining does not tidy the path: "..", "." and a slash at the end reach the walk as the case
  // wrote them.
  std::filesystem::path at(const char* path) const { return base / path; }

  testing::TempDir dir;
  std::filesystem::path base;
};

struct stat statOf(int fd) {
  struct stat st {};
  EXPECT_EQ(::fstat(fd, &st), 0);
  return st;
}

TEST_P(CheckedWalk, FollowingEveryLinkEndsWhereTheKernelDoes) {
  const auto path = at(GetParam().path);
  struct stat kernel {};
  // stat() follows links, the last one too, so its error, or 0, is the answer the walk is measured
  // against.
  const int kernelSays = ::stat(path.c_str(), &kernel) == 0 ? 0 : errno;
  // The default rule and the one for our own links must give the same result, as both follow every
  // link of the fixture.
  for (const LinkRule& rule : {LinkRule{}, mine()}) {
    // Cleared so that an error left from the round before cannot pass for the walk's own.
    errno = 0;
    serve::OwnedFd fd = serve::openChecked(path, rule);
    // Kept at once, since later calls may change errno before it is compared or printed.
    const int walkSays = errno;
    if (kernelSays != 0) {
      EXPECT_FALSE(fd) << path;
      EXPECT_EQ(walkSays, kernelSays) << path;
      continue;
    }
    ASSERT_TRUE(fd) << path << ": " << std::strerror(walkSays);
    const struct stat walked = statOf(fd.get());
    // An inode number is unique only within its device, so both must agree to show that the two
    // lookups ended at the same file.
    EXPECT_EQ(walked.st_ino, kernel.st_ino) << path;
    EXPECT_EQ(walked.st_dev, kernel.st_dev) << path;
  }
}

TEST_P(CheckedWalk, AnUntrustedLinkIsRefusedNamingTheFirstOnTheWay) {
  const auto path = at(GetParam().path);
  // Without a link on the way the strict rule must change nothing: the path opens exactly when it
  // exists, and a missing one gives an empty descriptor and no LinkRefused.
  if (!GetParam().firstLink) {
    struct stat kernel {};
    const bool exists = ::stat(path.c_str(), &kernel) == 0;
    serve::OwnedFd fd = serve::openChecked(path, someoneElses());
    EXPECT_EQ(static_cast<bool>(fd), exists) << path;
    return;
  }
  try {
    // The owner is checked before a link is followed, so the loop too ends here, refused at loop1.
    serve::openChecked(path, someoneElses());
    FAIL() << path << " was walked";
  } catch (const LinkRefused& e) {
    const std::string said = e.what();
    // rfind() from position 0 can match only at the start, so the message has to begin with the
    // link's full path.
    EXPECT_EQ(said.rfind(at(GetParam().firstLink).string() + " is a link that ", 0), 0u) << said;
  }
}

// A case's first member becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Paths, CheckedWalk,
    ::testing::Values(WalkCase{"no_link", "a/b/file", nullptr}, WalkCase{"dot_dot_without_a_link", "a/b/../b/file", nullptr},
                      WalkCase{"relative_folder_link", "toA/b/file", "toA"},
                      WalkCase{"absolute_folder_link", "absToB/file", "absToB"},
                      WalkCase{"link_at_the_end", "a/b/toFile", "a/b/toFile"},
                      WalkCase{"link_to_a_link", "chain/b/file", "chain"},
                      WalkCase{"link_to_its_parent", "a/up/a/b/file", "a/up"},
                      // ".." after a link leaves the folder it led to, as with the kernel.
                      WalkCase{"dot_dot_after_a_link", "absToB/../b/file", "absToB"},
                      WalkCase{"loop", "loop1", "loop1"}, WalkCase{"missing", "a/none/file", nullptr},
                      WalkCase{"below_a_file", "a/b/file/x", nullptr},
                      // A slash or "." after a name asks for a folder.
                      WalkCase{"file_with_a_slash", "a/b/file/", nullptr},
                      WalkCase{"file_with_a_dot", "a/b/file/.", nullptr},
                      WalkCase{"folder_with_a_slash", "a/b/", nullptr},
                      WalkCase{"folder_with_a_dot", "a/./b/.", nullptr},
                      WalkCase{"link_to_a_file_with_a_slash", "a/b/toFile/", "a/b/toFile"},
                      WalkCase{"link_to_a_folder_with_a_slash", "toA/", "toA"}),
    [](const auto& p) { return std::string(p.param.name); });

// linkRuleFor() takes the user who walks, follows() the owner of a link met on the way.
TEST(CheckedWalkRule, RootFollowsOnlyRootsLinksAndAUserEveryLink) {
  EXPECT_TRUE(serve::linkRuleFor(0).follows(0));
  EXPECT_FALSE(serve::linkRuleFor(0).follows(1));
  EXPECT_FALSE(serve::linkRuleFor(0).follows(1000));
  EXPECT_TRUE(serve::linkRuleFor(1000).follows(0));
  EXPECT_TRUE(serve::linkRuleFor(1000).follows(1));
}

// A relative path is walked from the working folder and named as given.
TEST(CheckedWalkRelative, StartsAtTheWorkingFolder) {
  testing::TempDir dir;
  writeText(dir.path() / "a" / "file", "file");
  std::filesystem::create_directory_symlink("a", dir.path() / "toA");
  // The working folder belongs to the whole process, so it is put back before the checks and
  // before the temporary folder goes.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  serve::OwnedFd plain = serve::openChecked("a/file", someoneElses());
  std::string said;
  try {
    serve::openChecked("./toA/file", someoneElses());
  } catch (const LinkRefused& e) {
    said = e.what();
  }
  std::filesystem::current_path(before);
  EXPECT_TRUE(plain);
  // The leading "./" is not part of the name. Had nothing been refused, said would be empty and
  // this check would fail.
  EXPECT_EQ(said.rfind("toA is a link that ", 0), 0u) << said;
}

// --- the folder of a file to write

class TargetFolder : public ::testing::Test {
 public:
  TargetFolder() : base(std::filesystem::canonical(dir.path())) {}
  // Writes by the held folder's descriptor and a bare name, so the path is not looked up again. An
  // empty result means success.
  std::string write(const serve::CheckedTarget& t, const std::string& text) const {
    return writeFileAtomicAt(t.folder.get(), t.name, Bytes(text.begin(), text.end()), Durability::Durable,
                             "the target");
  }
  // Stands before base, which the constructor works out from it: members are made in the order
  // they are declared.
  testing::TempDir dir;
  std::filesystem::path base;
};

TEST_F(TargetFolder, MakesMissingFoldersAndWritesIntoTheFolderItHolds) {
  auto target = serve::openCheckedTarget(base / "state" / "deeper" / "ca.pem", someoneElses());
  EXPECT_EQ(target.name, "ca.pem");
  // Swapped for a link after the walk: the file still goes where the walk went.
  writeText(base / "elsewhere" / "keep", "keep");
  // A descriptor stays with its folder through a rename, so target now points into
  // state.old/deeper.
  std::filesystem::rename(base / "state", base / "state.old");
  std::filesystem::create_directory_symlink(base / "elsewhere", base / "state");
  // With this folder in place a write that looked up the path again would succeed here, and the
  // last check would catch it.
  std::filesystem::create_directories(base / "elsewhere" / "deeper");
  EXPECT_EQ(write(target, "new"), "");
  EXPECT_EQ(readText(base / "state.old" / "deeper" / "ca.pem"), "new");
  EXPECT_FALSE(std::filesystem::exists(base / "elsewhere" / "deeper" / "ca.pem"));
}

TEST_F(TargetFolder, ALinkAtTheNameIsRefusedOrReplacedButNeverFollowed) {
  writeText(base / "precious", "keep me");
  std::filesystem::create_directories(base / "state");
  std::filesystem::create_symlink(base / "precious", base / "state" / "ca.pem");
  try {
    serve::openCheckedTarget(base / "state" / "ca.pem", someoneElses());
    FAIL() << "a link at the name was taken";
  } catch (const LinkRefused& e) {
    EXPECT_EQ(std::string(e.what()).rfind((base / "state" / "ca.pem").string() + " is a link that ", 0), 0u) << e.what();
  }
  // This rule trusts the link, so the target is accepted. The write must then replace the link
  // itself and leave the file it points to alone.
  auto target = serve::openCheckedTarget(base / "state" / "ca.pem", mine());
  EXPECT_EQ(write(target, "new"), "");
  EXPECT_EQ(readText(base / "precious"), "keep me");
  EXPECT_EQ(readText(base / "state" / "ca.pem"), "new");
  EXPECT_FALSE(std::filesystem::is_symlink(base / "state" / "ca.pem"));
}

TEST_F(TargetFolder, AnUntrustedLinkedFolderIsRefusedAndNothingIsMadeThere) {
  std::filesystem::create_directories(base / "theirs");
  std::filesystem::create_directory_symlink(base / "theirs", base / "state");
  // "new" does not exist below the linked folder, so the refusal has to come before any missing
  // folder is made.
  EXPECT_THROW(serve::openCheckedTarget(base / "state" / "new" / "ca.pem", someoneElses()), LinkRefused);
  EXPECT_FALSE(std::filesystem::exists(base / "theirs" / "new"));
}

TEST_F(TargetFolder, APathThatNamesNoFileIsRefused) {
  // The last of these ends in a slash and so has no file name. The rule trusts our own links, so
  // the refusal cannot come from an owner.
  for (const auto& path : {base / "state" / ".", base / "state" / "..", base / "state" / ""}) {
    EXPECT_THROW(serve::openCheckedTarget(path, mine()), std::runtime_error) << path;
  }
}

}  // namespace
}  // namespace lumora::serve_test
