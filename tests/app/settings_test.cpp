// The content server is reached over HTTPS only: anything else is refused at
// start, before any request, with a clear message and exit status 2.
#include <gtest/gtest.h>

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
    ::testing::internal::CaptureStderr();
    auto exit = parseWith({"--content-server", c.server}, s);
    std::string err = ::testing::internal::GetCapturedStderr();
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

}  // namespace
}  // namespace lumora
