// Whole-file reads and atomic replacement against a hostile file system:
// FIFOs and devices where files should be, links planted beside the target,
// and temporary files left by killed runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "platform/atomic_file.h"
#include "test_support.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// A pid that no process has any more.
pid_t endedPid() {
  pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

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
    EXPECT_EQ(why, "not a regular file");
  }
  std::string why;
  EXPECT_FALSE(readFileWhole(dir.path() / "absent", 1 << 20, &why));
  EXPECT_EQ(why, "missing");
  writeText(dir.path() / "big", std::string(101, 'x'));
  EXPECT_FALSE(readFileWhole(dir.path() / "big", 100, &why));
  EXPECT_EQ(readFileWhole(dir.path() / "big", 101)->size(), 101u);
}

TEST(DeviceFiles, AFifoAtAContentFileIsMissingAndDoesNotBlock) {
  testing::TestRuntime t;
  const std::string path = "/storage/emulated/0/Kova/Lumora/Math/Term01/Q5.lcm";
  auto host = *t->files().hostPath(path);
  fs::create_directories(host.parent_path());
  ASSERT_EQ(::mkfifo(host.c_str(), 0644), 0);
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
    auto tmp = target;
    tmp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n);
    links.push_back(tmp);
  }
  for (const auto& l : links) fs::create_symlink(victim, l);
  fs::create_symlink(victim, target);

  for (int round = 0; round < 8; ++round)
    ASSERT_EQ(writeFileAtomic(target, Bytes{'n', 'e', 'w'}, round % 2 ? Durability::Durable : Durability::Replaceable), "");

  EXPECT_EQ(readText(victim), "keep me");
  EXPECT_EQ(fs::directory_iterator(outside) == fs::directory_iterator(), false);
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(target))) << "the link at the target is replaced, not followed";
  EXPECT_EQ(readText(target), "new");
  int ours = 0;
  for (const auto& e : fs::directory_iterator(folder)) ours += isAtomicTemporaryName(e.path().filename().string());
  EXPECT_EQ(ours, 0) << "no temporary file is left behind";
}

TEST(WriteFileAtomic, TemporaryNamesAreOursAndNotGuessable) {
  const pid_t me = ::getpid();
  EXPECT_TRUE(isAtomicTemporaryName("Q1.lcm.lumora-tmp-" + std::to_string(me) + "-k3j9a0b1c2d4"));
  for (const std::string& other : {std::string("Q1.lcm"), std::string("Q1.lcm.tmp-1-2"), std::string(".lumora-tmp-1-x"),
                                   std::string("Q1.lcm.lumora-tmp-0-x"), std::string("Q1.lcm.lumora-tmp-12"),
                                   std::string("Q1.lcm.lumora-tmp-12-"), std::string("Q1.lcm.lumora-tmp-x-1")})
    EXPECT_FALSE(isAtomicTemporaryName(other)) << other;
}

TEST(WriteFileAtomic, LeftoversOfEndedRunsGoWhenTheFolderIsNextWritten) {
  testing::TempDir dir;
  auto folder = dir.path() / "Term01";
  fs::create_directories(folder);
  auto leftover = [&](const std::string& target, pid_t pid) {
    auto p = folder / (target + ".lumora-tmp-" + std::to_string(pid) + "-a1b2c3d4e5f6");
    writeText(p, "half");
    return p;
  };
  const pid_t ended = endedPid();
  std::vector<fs::path> gone = {leftover("Q1.lcm", ended), leftover("Q7F.lcm", ended)};
  // A link left at a leftover's name goes too, and what it points at stays.
  auto victim = dir.path() / "precious";
  writeText(victim, "keep me");
  gone.push_back(folder / ("Q2.lcm.lumora-tmp-" + std::to_string(ended) + "-zzzzzzzzzzzz"));
  fs::create_symlink(victim, gone.back());
  // A write still under way, here or in a live process, and files not ours stay.
  std::vector<fs::path> kept = {leftover("Q3.lcm", ::getpid()), leftover("Q4.lcm", ::getppid()), folder / "notes.tmp-1-2"};
  writeText(kept.back(), "mine");

  ASSERT_EQ(writeFileAtomic(folder / "Q9.lcm", Bytes{1}), "");
  for (const auto& p : gone) EXPECT_FALSE(fs::exists(fs::symlink_status(p))) << p;
  for (const auto& p : kept) EXPECT_TRUE(fs::exists(p)) << p;
  EXPECT_EQ(readText(victim), "keep me");
  EXPECT_EQ(removeAtomicLeftovers(folder), 0);
}

}  // namespace
}  // namespace lumora
