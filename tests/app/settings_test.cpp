// The content server is reached over HTTPS only: anything else is refused at
// start, before any request, with a clear message and exit status 2.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/settings.h"

namespace lumora {
namespace {

std::optional<int> parseWith(const std::vector<std::string>& args, AppSettings& s) {
  std::vector<std::string> all = {"lumora"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  return parseSettings(static_cast<int>(argv.size()), argv.data(), s);
}

// parseWith, and what it wrote on stderr.
std::optional<int> parseSaying(const std::vector<std::string>& args, AppSettings& s, std::string& err) {
  ::testing::internal::CaptureStderr();
  auto exit = parseWith(args, s);
  err = ::testing::internal::GetCapturedStderr();
  return exit;
}

TEST(Settings, TheContentServerMustBeHttps) {
  struct Case {
    std::string server;
    bool accepted;
  };
  const Case cases[] = {
      {"https://school.example/lumora", true}, {"HTTPS://127.0.0.1:8443", true},
      {"http://school.example/lumora", false}, {"ftp://school.example", false},
      {"school.example", false},              {"https://", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.server);
    AppSettings s;
    std::string err;
    auto exit = parseSaying({"--content-server", c.server}, s, err);
    if (c.accepted) {
      EXPECT_FALSE(exit);
      EXPECT_EQ(s.contentServer, c.server);
    } else {
      EXPECT_EQ(exit, 2);
      EXPECT_NE(err.find("must be an https:// address"), std::string::npos) << err;
    }
  }
}

TEST(Settings, TheDefaultContentServerIsHttpsAndTheProbeMayBePlain) {
  AppSettings s;
  EXPECT_FALSE(parseWith({"--probe", "http://school.example/"}, s));
  EXPECT_TRUE(isHttpsAddress(s.contentServer));
  EXPECT_EQ(s.probe, "http://school.example/");
}

// Downloads land under the user directory, but content is looked for only
// under the two storage roots: any other user directory is named at start,
// and the help says where downloads are found.
TEST(Settings, AUserDirOutsideTheStorageRootsIsSaidAtStart) {
  struct Case {
    std::string userDir;
    bool named;
  };
  const Case cases[] = {
      {"/storage/emulated/0", false}, {"/storage/sdcard0", false},  {"/storage/emulated/0/", false},
      {"/storage/sdcard0//", false},  {"/storage/emulated", true},  {"/storage/emulated/0/Kova", true},
      {"/home/pupil/lumora", true},   {"storage/emulated/0", true}, {"/", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userDir);
    AppSettings s;
    std::string err;
    auto exit = parseSaying({"--user-dir", c.userDir}, s, err);
    EXPECT_FALSE(exit);
    EXPECT_EQ(s.userDir, c.userDir);
    EXPECT_EQ(err.find("is neither /storage/emulated/0 nor /storage/sdcard0") != std::string::npos, c.named) << err;
  }
  AppSettings s;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(parseWith({"--help"}, s), 0);
  std::string help = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(help.find("found only when it is /storage/emulated/0 or /storage/sdcard0"), std::string::npos) << help;
}

// The network's bounds reach the runtime in milliseconds, from flags or the
// config file a school writes; without them the network layer's defaults hold.
TEST(Settings, NetworkBoundsAreSecondsGivenByFlagOrConfig) {
  const std::string config = ::testing::TempDir() + "lumora-bounds.ini";
  {
    std::ofstream out(config);
    out << "transfer-timeout = 300\nconnect-timeout = 20\n";
  }
  const std::string refusing = ::testing::TempDir() + "lumora-bounds-refused.ini";
  {
    std::ofstream out(refusing);
    out << "probe-timeout = 0\n";
  }
  struct Case {
    std::vector<std::string> args;
    std::optional<int> exit;
    std::string connectMs, transferMs, probeMs;
  };
  const Case cases[] = {
      {{}, std::nullopt, std::to_string(DefaultConnectTimeoutMs), std::to_string(DefaultTransferTimeoutMs),
       std::to_string(DefaultProbeTimeoutMs)},
      {{"--transfer-timeout", "120", "--probe-timeout", "2"}, std::nullopt, std::to_string(DefaultConnectTimeoutMs),
       "120000", "2000"},
      {{"--config", config}, std::nullopt, "20000", "300000", std::to_string(DefaultProbeTimeoutMs)},
      // A refused value ends the run with CLI11's status for a failed check,
      // whether it came by flag or from the config file.
      {{"--transfer-timeout", "0"}, 105, "", "", ""},
      {{"--connect-timeout", "ten"}, 105, "", "", ""},
      {{"--config", refusing}, 105, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    AppSettings s;
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    auto exit = parseWith(c.args, s);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(exit, c.exit);
    if (exit) continue;
    auto rc = runtimeConfig(s, "lumora");
    EXPECT_EQ(rc.settings[settings::ConnectTimeoutMs], c.connectMs);
    EXPECT_EQ(rc.settings[settings::TransferTimeoutMs], c.transferMs);
    EXPECT_EQ(rc.settings[settings::ProbeTimeoutMs], c.probeMs);
  }
}

}  // namespace
}  // namespace lumora
