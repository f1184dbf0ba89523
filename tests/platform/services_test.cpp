/*
 * Covers the runtime's smaller services: device files, SHA-256, sound, the seeded random source
 * and safeSort(). The device file tests use a TestRuntime whose data folder holds the whole device
 * tree, so a device path is mapped to a host path below it. Sound goes through the runtime to a
 * NullSoundBackend that lists what is playing; the digest, random and sorting tests need no
 * runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/digest.h"
#include "platform/safe_sort.h"
#include "test_support.h"

namespace lumora {
namespace {

TEST(DeviceFiles, MapsAbsoluteDevicePathsUnderTheDataFolder) {
  testing::TestRuntime t;
  auto p = t->files().hostPath("/storage/emulated/0/Kova/Lumora/Math/Term01/Q1.lcm");
  ASSERT_TRUE(p);
  // The device's root becomes the device folder under dataDir(), while the app's own storage sits
  // beside it in app, so the two do not mix.
  EXPECT_EQ(*p, t.dataDir() / "device/storage/emulated/0/Kova/Lumora/Math/Term01/Q1.lcm");
  EXPECT_EQ(t->files().userDirectory(), "/storage/emulated/0");
  EXPECT_EQ(t->files().appStorageFolder(), t.dataDir() / "app");
}

TEST(DeviceFiles, RefusesPathsThatCouldLeaveTheirFolder) {
  testing::TestRuntime t;
  // Each entry breaks one rule: not absolute, a parent step inside or at the end, a dot step, a
  // NUL byte, nothing at all. The explicit length of 6 keeps the NUL and the c after it; a plain
  // literal would end at the NUL and pass as /a/b.
  for (const std::string& bad : std::vector<std::string>{"relative/path", "/storage/../etc/passwd", "/storage/emulated/0/..", "/a/./b",
                          std::string("/a/b\0c", 6), ""}) {
    EXPECT_FALSE(t->files().hostPath(bad)) << bad;
    EXPECT_FALSE(t->files().exists(bad));
    EXPECT_FALSE(t->files().read(bad));
    // write() reports failure as a non-empty text and success as an empty one.
    EXPECT_FALSE(t->files().write(bad, {1}).empty());
  }
  // join() wants a relative second part, so an absolute one is refused here. "a/../../x" goes down
  // one folder and up two, which ends above the base.
  for (const std::string& bad : std::vector<std::string>{"../x", "a/../../x", "/abs", std::string("a\0b", 3)})
    EXPECT_FALSE(DeviceFiles::join("/storage/emulated/0", bad)) << bad;
  EXPECT_EQ(DeviceFiles::join("/storage/emulated/0", "Kova/Lumora/x.lcm"), "/storage/emulated/0/Kova/Lumora/x.lcm");
  EXPECT_EQ(DeviceFiles::join("/storage/emulated/0/", "x"), "/storage/emulated/0/x");
}

TEST(DeviceFiles, WritesCreateFoldersAndReplaceWhole) {
  testing::TestRuntime t;
  const std::string path = "/storage/emulated/0/Kova/Lumora/Math/Term01/Q1.lcm";
  EXPECT_FALSE(t->files().exists(path));
  EXPECT_FALSE(t->files().read(path));
  EXPECT_EQ(t->files().write(path, {1, 2, 3, 4}), "");
  // Shorter than the first write on purpose: the file must then hold the single byte 9, not 9, 2,
  // 3, 4 as it would if the old content were overwritten in place.
  EXPECT_EQ(t->files().write(path, {9}), "");
  EXPECT_TRUE(t->files().exists(path));
  EXPECT_EQ(*t->files().read(path), (Bytes{9}));
  auto folder = *t->files().hostPath("/storage/emulated/0/Kova/Lumora/Math/Term01");
  int leftovers = 0;
  for (auto& e : std::filesystem::directory_iterator(folder)) leftovers += e.path().filename() != "Q1.lcm";
  EXPECT_EQ(leftovers, 0) << "no temporary file is left behind";
}

TEST(DeviceFiles, AFolderAtThePathIsNotAFile) {
  testing::TestRuntime t;
  // Made directly on the host, with a name that looks like a content file. To exists() and read()
  // a folder counts as missing.
  std::filesystem::create_directories(*t->files().hostPath("/storage/emulated/0/dir.lcm"));
  EXPECT_FALSE(t->files().exists("/storage/emulated/0/dir.lcm"));
  EXPECT_FALSE(t->files().read("/storage/emulated/0/dir.lcm"));
}

TEST(Digest, Sha256MatchesKnownVectors) {
  struct Case { std::string in; const char* hex; };
  for (const auto& c : {Case{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                        Case{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"}}) {
    // The empty case hashes zero bytes and still has a digest, because SHA-256 pads even an empty
    // message to a full block.
    Bytes b(c.in.begin(), c.in.end());
    EXPECT_EQ(sha256Hex(b), c.hex);
  }
}

TEST(Sound, StopAllAndVolumeReachTheBackend) {
  testing::TestRuntime t;
  // The cast holds only while TestRuntime is set up with the null backend.
  auto& null = static_cast<NullSoundBackend&>(t->sound().backend());
  t->sound().play("opening");
  EXPECT_EQ(null.playing, (std::vector<std::string>{"opening"}));
  t->sound().stopAll();
  EXPECT_TRUE(null.playing.empty());
  EXPECT_EQ(t->sound().stopAllCount(), 1);
  t->sound().setVolume(0);
  EXPECT_EQ(t->sound().volume(), 0);
  // Volume is kept within 0 to 1, so 7 becomes 1.
  t->sound().setVolume(7);
  EXPECT_EQ(t->sound().volume(), 1);
}

TEST(RandomSource, IsInTheUnitRangeAndRepeatsForASeed) {
  RandomSource a(42), b(42);
  for (int i = 0; i < 10000; ++i) {
    double x = a.next();
    ASSERT_GE(x, 0.0);
    ASSERT_LT(x, 1.0);
    // Both sources must advance in step, one next() each per round, or equal seeds would no longer
    // give equal numbers.
    ASSERT_EQ(x, b.next());
  }
}

TEST(SafeSort, SortsWithAConsistentComparison) {
  std::vector<int> v{5, 3, 9, 1, 1, 7, 0};
  // The comparison returns a signed number, not a bool: below zero puts a before b, and zero is a
  // tie.
  safeSort(v, [](int a, int b) { return a - b; });
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

TEST(SafeSort, IsStableOnTies) {
  std::vector<std::pair<int, int>> v{{1, 0}, {0, 1}, {1, 2}, {0, 3}};
  // Compares only the first member, so the second records the starting order: (1, 0) has to stay
  // ahead of (1, 2).
  safeSort(v, [](auto& a, auto& b) { return a.first - b.first; });
  EXPECT_EQ(v, (std::vector<std::pair<int, int>>{{0, 1}, {0, 3}, {1, 0}, {1, 2}}));
}

TEST(SafeSort, ARandomComparisonStillEndsWithAPermutation) {
  RandomSource r(7);
  for (int round = 0; round < 20000; ++round) {
    // Runs through 0 to 60, so empty and one-element vectors come up as well.
    std::size_t n = round % 61;
    std::vector<int> v(n);
    std::iota(v.begin(), v.end(), 0);
    // The answer is random between -0.5 and 0.5 and so contradicts itself from call to call.
    // std::sort has undefined behaviour with such a comparison; safeSort() must still end and keep
    // each element exactly once.
    safeSort(v, [&](int, int) { return r.next() - 0.5; });
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(sorted[i], static_cast<int>(i)) << "round " << round;
  }
}

}  // namespace
}  // namespace lumora
