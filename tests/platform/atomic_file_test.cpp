// Whole-file reads and atomic replacement against a hostile file system:
// FIFOs and devices where files should be, links planted beside the target,
// temporary files left by killed runs and files that only look like them, and
// a second writer in another pid namespace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/atomic_file.h"
#include "subprocess.h"
#include "test_support.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string, so a comparison with the
// expected text fails then too.
std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream is a temporary that closes at the end of the statement, so the text is in the file
// before the next line of a test runs.
void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A pid that no process has any more.
pid_t endedPid() {
  // The child leaves by _exit, so it runs none of the test program's exit handlers and flushes
  // none of the output buffers it copied. Until waitpid reaps it, it would be a zombie that still
  // holds the pid.
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// The name serves both as trace label and as file name, so "fifo" is planted at fifo.lcm. The
// plant function gets that full path and has to put something there.
struct Planted {
  const char* name;
  std::function<void(const fs::path&)> plant;
};

TEST(ReadFileWhole, RefusesAnythingButARegularFileWithoutBlocking) {
  testing::TempDir dir;
  const Planted cases[] = {
      // Opened for reading, a FIFO with no writer would block for ever.
      {"fifo", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
      {"link to a fifo",
       [&](const fs::path& p) {
         // A failed ASSERT in here leaves only the lambda and not the test. The read then still
         // runs, and the check of the reason fails as well.
         ASSERT_EQ(::mkfifo((dir.path() / "real-fifo").c_str(), 0644), 0);
         fs::create_symlink(dir.path() / "real-fifo", p);
       }},
      {"folder", [](const fs::path& p) { fs::create_directory(p); }},
      {"endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto at = dir.path() / (std::string(c.name) + ".lcm");
    c.plant(at);
    std::string why;
    EXPECT_FALSE(readFileWhole(at, 1 << 20, &why));
    // The exact reason is compared, so a refusal for size or for a missing file cannot pass for a
    // refusal of the file's kind.
    EXPECT_EQ(why, "not a regular file");
  }
  std::string why;
  EXPECT_FALSE(readFileWhole(dir.path() / "absent", 1 << 20, &why));
  EXPECT_EQ(why, "missing");
  // The limit is inclusive: 101 bytes are refused at a limit of 100 and come back whole at a limit
  // of 101.
  writeText(dir.path() / "big", std::string(101, 'x'));
  EXPECT_FALSE(readFileWhole(dir.path() / "big", 100, &why));
  EXPECT_EQ(readFileWhole(dir.path() / "big", 101)->size(), 101u);
}

TEST(DeviceFiles, AFifoAtAContentFileIsMissingAndDoesNotBlock) {
  testing::TestRuntime t;
  const std::string path = "/storage/emulated/0/Kova/Lumora/Math/Term01/Q5.lcm";
  // The runtime takes device paths, but mkfifo needs the host path behind one. It makes no folders
  // itself, so those above the file are created first.
  auto host = *t->files().hostPath(path);
  fs::create_directories(host.parent_path());
  ASSERT_EQ(::mkfifo(host.c_str(), 0644), 0);
  // The file system does hold an entry here, yet both calls have to treat it as absent. A blocking
  // open would hang the test rather than fail it.
  EXPECT_FALSE(t->files().exists(path));
  EXPECT_FALSE(t->files().read(path));
}

TEST(WriteFileAtomic, LinksPlantedBesideTheTargetRedirectNothing) {
  testing::TempDir dir;
  auto outside = dir.path() / "outside";
  fs::create_directories(outside);
  auto victim = outside / "precious";
  writeText(victim, "keep me");
  auto folder = dir.path() / "data";
  fs::create_directories(folder);
  auto target = folder / "Q1.lcm";
  // Every name the old scheme would have used, and links at the target itself.
  std::vector<fs::path> links;
  for (int n = 0; n < 64; ++n) {
    // Appending with += extends the file name itself, where /= would start a new path component.
    // The loop gives Q1.lcm.tmp-<pid>-0 up to -63, with this process's own pid.
    auto tmp = target;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    links.push_back(tmp);
  }
  // Each link leads to the victim, so a write through any one of them would overwrite "keep me".
  for (const auto& l : links) fs::create_symlink(victim, l);
  fs::create_symlink(victim, target);

  // Even rounds write Replaceable and odd ones Durable. Round 0 meets the link at the target; the
  // later rounds meet the regular file that it left.
  for (int round = 0; round < 8; ++round)
    ASSERT_EQ(writeFileAtomic(target, Bytes{'n', 'e', 'w'}, round % 2 ? Durability::Durable : Durability::Replaceable), "");

  EXPECT_EQ(readText(victim), "keep me");
  // A fresh iterator equal to the end iterator would mean an empty folder, so this says that
  // something still lies in outside.
  EXPECT_EQ(fs::directory_iterator(outside) == fs::directory_iterator(), false);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << "the link at the target is replaced, not followed";
  EXPECT_EQ(readText(target), "new");
  int others = 0;
  // The 64 planted links may stay and are left out of the count. Whatever else lies beside the
  // target counts as a leftover.
  for (const auto& e : fs::directory_iterator(folder)) others += e.path() != target && !e.is_symlink();
  EXPECT_EQ(others, 0) << "no temporary file is left behind";
}

// Sets a file's (or a link's own) modification time this many seconds back.
void makeOlder(const fs::path& p, int seconds) {
  struct timespec now {};
  ASSERT_EQ(::clock_gettime(CLOCK_REALTIME, &now), 0);
  now.tv_sec -= seconds;
  const struct timespec times[2] = {now, now};
  // Without the no-follow flag the link case would age the victim and leave the link itself fresh.
  // The link would then survive because of its age, and the case would prove nothing about its
  // kind.
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << p;
}

constexpr int Hours = 3600;

enum class Kind { File, Link, Folder };

// Cases that test the name or the kind are two hours old, well past the hour, so their age cannot
// be what saves them. The cases that test age use a name that is otherwise right.
struct LeftoverCase {
  const char* label;
  const char* target;  // the file being written
  std::string entry;   // what lies beside it
  Kind kind;
  int age;       // seconds since it was last modified
  bool removed;  // what writing the target does to it
};

// For Q1.lcm and pid 5 this gives Q1.lcm.lumora-tmp-5-k3j9a0b1c2d4. The default suffix has the 12
// lower-case letters and digits that a real one needs, and the pid is a long long so that cases
// can go beyond pid_t.
std::string temporaryOf(const std::string& target, long long pid, const std::string& suffix = "k3j9a0b1c2d4") {
  return target + ".lumora-tmp-" + std::to_string(pid) + "-" + suffix;
}

// Only the target's own temporaries, by their exact name, as regular files,
// and only once they are an hour old go; whatever their pid, since a pid seen
// from here says nothing of a writer in another pid namespace.
TEST(WriteFileAtomic, RemovesOnlyOldTemporariesOfTheTargetItself) {
  const pid_t ended = endedPid();
  // The pid limits lie side by side: 2147483647 is the largest 32-bit signed value and is
  // accepted, 2147483648 is one more and is refused. 6442450944 does not fit in 32 bits either, so
  // a parser that cut it down would see another number.
  const LeftoverCase cases[] = {
      {"a user's file named like one", "thesis.docx", "thesis.docx.lumora-tmp-77777-final", Kind::File, 2 * Hours, false},
      {"a pid beyond pid_t", "x", "x.lumora-tmp-6442450944-a", Kind::File, 2 * Hours, false},
      {"a pid beyond pid_t, right suffix", "Q1.lcm", temporaryOf("Q1.lcm", 6442450944LL), Kind::File, 2 * Hours, false},
      {"a pid one past pid_t", "Q1.lcm", temporaryOf("Q1.lcm", 2147483648LL), Kind::File, 2 * Hours, false},
      {"pid 0", "Q1.lcm", temporaryOf("Q1.lcm", 0), Kind::File, 2 * Hours, false},
      {"a negative pid", "Q1.lcm", temporaryOf("Q1.lcm", -5), Kind::File, 2 * Hours, false},
      {"a pid with a plus", "Q1.lcm", "Q1.lcm.lumora-tmp-+5-k3j9a0b1c2d4", Kind::File, 2 * Hours, false},
      {"a pid with a leading zero", "Q1.lcm", "Q1.lcm.lumora-tmp-05-k3j9a0b1c2d4", Kind::File, 2 * Hours, false},
      {"another target's temporary", "Q1.lcm", temporaryOf("Q2.lcm", ended), Kind::File, 2 * Hours, false},
      {"a longer target's temporary", "Q1.lcm", temporaryOf("xQ1.lcm", ended), Kind::File, 2 * Hours, false},
      {"the target's own name cut short", "Q1.lcm", temporaryOf("Q1.lc", ended), Kind::File, 2 * Hours, false},
      {"a suffix of 11", "Q1.lcm", temporaryOf("Q1.lcm", ended, "k3j9a0b1c2d"), Kind::File, 2 * Hours, false},
      {"a suffix of 13", "Q1.lcm", temporaryOf("Q1.lcm", ended, "k3j9a0b1c2d4e"), Kind::File, 2 * Hours, false},
      {"capitals in the suffix", "Q1.lcm", temporaryOf("Q1.lcm", ended, "K3J9A0B1C2D4"), Kind::File, 2 * Hours, false},
      {"a dash in the suffix", "Q1.lcm", temporaryOf("Q1.lcm", ended, "k3j9a0-1c2d4"), Kind::File, 2 * Hours, false},
      {"more after the suffix", "Q1.lcm", temporaryOf("Q1.lcm", ended) + ".bak", Kind::File, 2 * Hours, false},
      {"a link by the name", "Q1.lcm", temporaryOf("Q1.lcm", ended), Kind::Link, 2 * Hours, false},
      {"a folder by the name", "Q1.lcm", temporaryOf("Q1.lcm", ended), Kind::Folder, 2 * Hours, false},
      {"fresh, from a pid not seen here", "Q1.lcm", temporaryOf("Q1.lcm", ended), Kind::File, 0, false},
      {"half an hour old, from a pid not seen here", "Q1.lcm", temporaryOf("Q1.lcm", ended), Kind::File, Hours / 2, false},
      {"old, from a pid not seen here", "Q1.lcm", temporaryOf("Q1.lcm", ended), Kind::File, 2 * Hours, true},
      {"old, from a live pid", "Q1.lcm", temporaryOf("Q1.lcm", 1), Kind::File, 2 * Hours, true},
      {"old, from this process's pid", "Q1.lcm", temporaryOf("Q1.lcm", ::getpid()), Kind::File, 2 * Hours, true},
      {"old, the largest pid", "Q1.lcm", temporaryOf("Q1.lcm", 2147483647LL, "0123456789az"), Kind::File, 2 * Hours, true},
      {"old, a look-alike's own target", "thesis.docx", temporaryOf("thesis.docx", 77777), Kind::File, 2 * Hours, true},
  };
  testing::TempDir dir;
  auto victim = dir.path() / "precious";
  writeText(victim, "keep me");
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A folder for each case keeps one case's entry from being swept or counted in another.
    auto folder = dir.path() / std::to_string(n++);
    fs::create_directories(folder);
    auto entry = folder / c.entry;
    switch (c.kind) {
      case Kind::File: writeText(entry, "half"); break;
      case Kind::Link: fs::create_symlink(victim, entry); break;
      case Kind::Folder: fs::create_directory(entry); break;
    }
    // The ageing has to come after the planting, since creating or writing the entry sets its time
    // to now.
    makeOlder(entry, c.age);

    // The write itself does the sweep; the test calls no clean-up before it looks at the entry.
    ASSERT_EQ(writeFileAtomic(folder / c.target, Bytes{'n', 'e', 'w'}), "");
    // symlink_status asks about the entry itself, so a link counts as present without regard to
    // what it leads to.
    const bool gone = !fs::exists(fs::symlink_status(entry));
    EXPECT_EQ(gone, c.removed) << entry;
    if (!gone && c.kind == Kind::File) {
      EXPECT_EQ(readText(entry), "half");
    }
    EXPECT_EQ(readText(folder / c.target), "new");
    // A second sweep finds nothing more: either the write has already removed the entry, or the
    // same rules spare it again.
    EXPECT_EQ(removeAtomicLeftovers(folder / c.target), 0);
  }
  EXPECT_EQ(readText(victim), "keep me");
}

// The absolute path of a program on PATH; empty when there is none.
std::string onPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  // With PATH unset the search falls back to the two usual folders.
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  // Empty parts of PATH, as in "/bin::/usr/bin", are skipped. The first folder with a match wins.
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && ::access((fs::path(d) / program).c_str(), X_OK) == 0) return (fs::path(d) / program).string();
  return "";
}

// How this machine lets a process start in a pid namespace of its own; empty
// (with the reason) when it does not.
std::vector<std::string> pidNamespaceCommand(const fs::path& scratch, std::string& why) {
  const std::string unshare = onPath("unshare");
  if (unshare.empty()) {
    why = "there is no unshare command";
    return {};
  }
  // The plain way needs privilege. The second makes a user namespace first, in which the caller is
  // mapped to root and may create the pid namespace. Both need --fork, because a new pid namespace
  // holds only the children of the process that asked for it.
  const std::vector<std::vector<std::string>> ways = {
      {unshare, "--pid", "--fork"},
      {unshare, "--user", "--map-root-user", "--pid", "--fork"},
  };
  // A kernel or container may refuse either way even though the command exists, so each is tried
  // on /bin/true and the first that exits with 0 is used.
  for (const auto& way : ways) {
    std::vector<std::string> args(way.begin() + 1, way.end());
    args.push_back("/bin/true");
    serve_test::Subprocess probe(way.front(), args, scratch / "unshare.err");
    if (probe.wait(std::chrono::seconds(30)) == 0) return way;
  }
  why = "unshare --pid is refused here: " + readText(scratch / "unshare.err");
  return {};
}

// A writer on the host and one in another pid namespace replace one target
// side by side. Each sees the other's pid as gone; neither may take the
// other's temporary away.
TEST(WriteFileAtomic, WritersInTwoPidNamespacesLoseNoWrite) {
  testing::TempDir dir;
  std::string why;
  auto command = pidNamespaceCommand(dir.path(), why);
  if (command.empty()) GTEST_SKIP() << why;

  constexpr int Writes = 400;
  // Neither this test nor the writer program creates Term01, so the first write has to.
  const auto target = dir.path() / "Term01" / "Q1.lcm";
  const auto stop = dir.path() / "stop";
  // The two texts differ in letter and in length, so a mixture, a cut-off file or an empty read
  // equals neither.
  const std::string theirs(3000, 'n');
  const std::string ours(2000, 'h');
  std::vector<std::string> args(command.begin() + 1, command.end());
  for (const std::string& a : {std::string(LUMORA_ATOMIC_FILE_WRITER), target.string(), std::to_string(Writes),
                               stop.string(), theirs})
    args.push_back(a);
  serve_test::Subprocess other(command.front(), args, dir.path() / "writer.err");
  // The other writer reports after its first write and keeps on until the stop file exists, so
  // from here on the two really overlap.
  ASSERT_EQ(other.readLine(std::chrono::seconds(60)), "started") << readText(dir.path() / "writer.err");

  int lost = 0;
  std::string firstError;
  int torn = 0;
  for (int i = 0; i < Writes; ++i) {
    std::string error = writeFileAtomic(target, Bytes(ours.begin(), ours.end()));
    if (!error.empty() && lost++ == 0) firstError = error;
    // The other writer may have replaced the target since the write above, so either whole text is
    // right. A target that is missing for a moment reads as empty and counts as torn.
    const std::string now = readText(target);
    torn += now != ours && now != theirs;
  }
  // Only the existence of the file matters. Created before the loop ended, it could let the other
  // writer finish early and leave part of the loop without a rival.
  writeText(stop, "");
  auto summary = other.readLine(std::chrono::seconds(60));
  EXPECT_EQ(other.wait(std::chrono::seconds(60)), 0) << readText(dir.path() / "writer.err");
  EXPECT_EQ(lost, 0) << "of " << Writes << " writes here; the first: " << firstError;
  ASSERT_TRUE(summary.has_value());
  long theirWrites = 0;
  // A summary that ends after its first number leaves this at -1, which fails the check for 0
  // below.
  long theirLost = -1;
  std::istringstream(*summary) >> theirWrites >> theirLost;
  EXPECT_GE(theirWrites, Writes);
  EXPECT_EQ(theirLost, 0) << "of " << theirWrites << " writes in the other namespace: "
                          << readText(dir.path() / "writer.err");
  EXPECT_EQ(torn, 0);
  // Both writers have finished by now, so no temporary file can still be in legitimate use.
  int others = 0;
  for (const auto& e : fs::directory_iterator(target.parent_path())) others += e.path() != target;
  EXPECT_EQ(others, 0) << "no temporary file is left behind";
}

}  // namespace
}  // namespace lumora
