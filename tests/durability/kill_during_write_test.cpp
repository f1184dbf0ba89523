// Kills a process that keeps replacing a file at random moments, hundreds of
// times, and checks that what is left is always a whole old or new version.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/digest.h"
#include "test_support.h"

namespace lumora {
namespace {

constexpr int Rounds = 200;

// Runs writer(i) for i = 1, 2, ... in a child, reporting each finished i on a
// pipe; kills it after a random delay. Returns the last i the child reported.
template <class Writer>
long killMidway(std::mt19937& rng, Writer writer) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    for (long i = 1;; ++i) {
      writer(i);
      if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  close(fds[1]);
  std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 6000)(rng)));
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  long last = 0, got = 0;
  while (read(fds[0], &got, sizeof got) == sizeof got) last = got;
  close(fds[0]);
  return last;
}

TEST(Durability, AStoreKilledWhileFlushingReopensAsTheLastOrTheNextState) {
  testing::TempDir dir;
  std::mt19937 rng(11);
  for (int round = 0; round < Rounds; ++round) {
    long last = killMidway(rng, [&](long i) {
      Runtime rt(testing::configIn(dir.path()));
      auto s = rt.stores().open("mark_Data");
      s->set("n", std::int64_t{i});
      s->set("check", std::int64_t{i * 7 + 1});
      s->set("pad", std::string(static_cast<std::size_t>(i % 97) * 50, 'x'));
      if (!s->flush()) _exit(2);
    });
    Runtime rt(testing::configIn(dir.path()));
    std::vector<std::string> diags;
    rt.setDiagSink([&](const std::string& l) { diags.push_back(l); });
    auto s = rt.stores().open("mark_Data");
    ASSERT_TRUE(diags.empty()) << "round " << round << ": " << diags[0];
    if (last == 0 && !s->has("n")) continue;  // killed before the first flush of a fresh store
    auto n = s->getInt("n", -1);
    EXPECT_EQ(s->getInt("check", -1), n * 7 + 1) << "round " << round;
    EXPECT_TRUE(n == last || n == last + 1) << "round " << round << ": n=" << n << " last=" << last;
    s->clear();
  }
}

TEST(Durability, ADownloadedFileKilledWhileReplacedIsWholeOldOrNew) {
  testing::TempDir dir;
  std::mt19937 rng(12);
  const std::string path = "/storage/emulated/0/Kova/Lumora/Math/Term01/Q1.lcm";
  // Each version carries its number and the digest of its body, so a torn file shows.
  auto version = [](long i) {
    Bytes body(static_cast<std::size_t>(20000 + (i % 13) * 1000), static_cast<std::uint8_t>(i));
    std::string head = std::to_string(i) + " " + sha256Hex(body) + "\n";
    Bytes out(head.begin(), head.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  for (int round = 0; round < Rounds; ++round) {
    std::filesystem::remove(*DeviceFiles(dir.path(), "").hostPath(path));
    long last = killMidway(rng, [&](long i) {
      DeviceFiles files(dir.path(), "/storage/emulated/0");
      if (!files.write(path, version(i), Durability::Replaceable).empty()) _exit(2);
    });
    DeviceFiles files(dir.path(), "/storage/emulated/0");
    auto got = files.read(path);
    if (!got) {
      ASSERT_EQ(last, 0) << "round " << round;
      continue;
    }
    std::string text(got->begin(), got->end());
    auto nl = text.find('\n');
    ASSERT_NE(nl, std::string::npos) << "round " << round;
    long n = std::stol(text.substr(0, text.find(' ')));
    Bytes body(got->begin() + static_cast<std::ptrdiff_t>(nl) + 1, got->end());
    EXPECT_EQ(text.substr(text.find(' ') + 1, 64), sha256Hex(body)) << "round " << round;
    EXPECT_TRUE(n == last || n == last + 1) << "round " << round;
  }
}

}  // namespace
}  // namespace lumora
