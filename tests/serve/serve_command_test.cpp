// The lumora-serve command: its ready line, its CA file, stopping on a signal,
// and refusing bad command lines.
#include <gtest/gtest.h>

#include <httplib.h>
#include <signal.h>

#include <regex>
#include <string>
#include <vector>

#include "content_tree.h"
#include "subprocess.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;

class ServeCommand : public ::testing::Test {
 public:
  ServeCommand() { writeTree(root(), sampleFiles()); }
  std::filesystem::path root() const { return dir.path() / "server"; }
  std::filesystem::path caFile() const { return dir.path() / "state" / "ca.pem"; }
  std::filesystem::path errFile() const { return dir.path() / "stderr.txt"; }
  std::unique_ptr<Subprocess> run(const std::vector<std::string>& args) {
    return std::make_unique<Subprocess>(LUMORA_SERVE_EXE, args, errFile());
  }
  testing::TempDir dir;
};

class StopSignal : public ServeCommand, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, ServesUntilTheSignalThenExitsCleanly) {
  auto serve = run({"--root", root().string(), "--https-port", "0", "--probe-port", "0", "--ca-out", caFile().string()});
  auto line = serve->readLine(30s);
  ASSERT_TRUE(line) << "no ready line; stderr: " << readText(errFile());
  std::smatch m;
  ASSERT_TRUE(std::regex_match(*line, m, std::regex(R"(lumora-serve: https://127\.0\.0\.1:(\d+) \(probe http://127\.0\.0\.1:(\d+)/probe\))")))
      << *line;
  int https = std::stoi(m[1]), probe = std::stoi(m[2]);
  // The CA file is there by the time the line is.
  ASSERT_TRUE(std::filesystem::exists(caFile()));

  httplib::SSLClient c("127.0.0.1", https);
  c.set_ca_cert_path(caFile().c_str());
  c.enable_server_certificate_verification(true);
  auto res = c.Get("/Lumora/Math_01/q01.lcm");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_TRUE(res->body == sampleFiles().front().bytes);
  httplib::Client p("127.0.0.1", probe);
  auto ok = p.Get("/probe");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "ok");

  serve->signal(GetParam());
  EXPECT_EQ(serve->wait(20s), 0) << readText(errFile());
  EXPECT_FALSE(p.Get("/probe")) << "the probe port still answers";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& p) { return std::string(p.param == SIGINT ? "sigint" : "sigterm"); });

struct BadCommand {
  const char* name;
  std::vector<std::string> args;  // a leading "ROOT" stands for the sample tree, "CA" for the CA file
};

class BadCommandLine : public ServeCommand, public ::testing::WithParamInterface<BadCommand> {};

TEST_P(BadCommandLine, ExitsWithAnErrorAndNoReadyLine) {
  std::vector<std::string> args;
  for (const auto& a : GetParam().args) {
    if (a.rfind("ROOT", 0) == 0) {
      args.push_back(root().string() + a.substr(4));
    } else {
      args.push_back(a == "CA" ? caFile().string() : a);
    }
  }
  auto serve = run(args);
  EXPECT_FALSE(serve->readLine(20s));
  auto status = serve->wait(20s);
  ASSERT_TRUE(status);
  EXPECT_NE(*status, 0);
  EXPECT_LT(*status, 128) << "ended by a signal";
  EXPECT_FALSE(readText(errFile()).empty());
  EXPECT_FALSE(std::filesystem::exists(caFile()));
}

INSTANTIATE_TEST_SUITE_P(
    Args, BadCommandLine,
    ::testing::Values(BadCommand{"no_root", {"--https-port", "0"}},
                      BadCommand{"root_missing", {"--root", "/nonexistent/lumora"}},
                      BadCommand{"port_out_of_range", {"--root", "ROOT", "--https-port", "70000"}},
                      BadCommand{"cert_without_key", {"--root", "ROOT", "--cert", "ROOT/Lumora/Math_01/q01.lcm"}},
                      BadCommand{"cert_not_pem",
                                 {"--root", "ROOT", "--https-port", "0", "--probe-port", "0", "--cert",
                                  "ROOT/Lumora/Math_01/q01.lcm", "--key", "ROOT/Lumora/Math_01/q01.lcm"}},
                      BadCommand{"ca_out_with_a_given_cert",
                                 {"--root", "ROOT", "--cert", "ROOT/Lumora/Math_01/q01.lcm", "--key",
                                  "ROOT/Lumora/Math_01/q01.lcm", "--ca-out", "CA"}},
                      BadCommand{"address_not_of_this_machine",
                                 {"--root", "ROOT", "--bind", "192.0.2.1", "--https-port", "0", "--probe-port", "0"}}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumora::serve_test
