// The lumora-serve command: its ready line, its CA file, stopping on a signal
// with no nginx process left behind (even when it is killed, whatever it was
// left with for SIGCHLD), nginx away from the terminal it was started on, and
// refusing bad command lines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "content_tree.h"
#include "process_table.h"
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
  std::unique_ptr<Subprocess> run(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
    return std::make_unique<Subprocess>(LUMORA_SERVE_EXE, args, errFile(), setup);
  }
  // Runs on free ports; fills in the ports from the ready line.
  std::unique_ptr<Subprocess> runUntilReady(int& https, int& probe, const ChildSetup& setup = {}) {
    auto serve = run({"--root", root().string(), "--https-port", "0", "--probe-port", "0", "--ca-out", caFile().string()},
                     setup);
    auto line = serve->readLine(30s);
    if (!line) {
      ADD_FAILURE() << "no ready line; stderr: " << readText(errFile());
      return serve;
    }
    std::smatch m;
    if (!std::regex_match(*line, m, std::regex(R"(lumora-serve: https://127\.0\.0\.1:(\d+) \(probe http://127\.0\.0\.1:(\d+)/probe\))"))) {
      ADD_FAILURE() << *line;
      return serve;
    }
    https = std::stoi(m[1]);
    probe = std::stoi(m[2]);
    return serve;
  }
  testing::TempDir dir;
};

class StopSignal : public ServeCommand, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, ServesUntilTheSignalThenExitsCleanly) {
  int https = 0, probe = 0;
  auto serve = runUntilReady(https, probe);
  ASSERT_GT(https, 0);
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
  EXPECT_EQ(ok->status, 204);

  serve->signal(GetParam());
  EXPECT_EQ(serve->wait(20s), 0) << readText(errFile());
  EXPECT_FALSE(p.Get("/probe")) << "the probe port still answers";
}

INSTANTIATE_TEST_SUITE_P(Signals, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& p) {
  return std::string(p.param == SIGINT ? "sigint" : p.param == SIGTERM ? "sigterm" : "sighup");
});

// Waits, within a wide bound, until none of pids is still running and in
// group (0: in any group).
void expectAllEnd(const std::vector<pid_t>& pids, pid_t group = 0) {
  auto left = [&](pid_t pid) {
    auto place = placeOf(pid);
    return place && (group == 0 || place->group == group);
  };
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (std::any_of(pids.begin(), pids.end(), left) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  for (pid_t pid : pids) EXPECT_FALSE(left(pid)) << pid << " " << commandLine(pid);
}

class EndSignal : public ServeCommand, public ::testing::WithParamInterface<int> {};

// However lumora-serve ends, its nginx (master and workers) ends with it.
TEST_P(EndSignal, LeavesNoNginxProcess) {
  int https = 0, probe = 0;
  auto serve = runUntilReady(https, probe);
  ASSERT_GT(https, 0);
  const std::vector<pid_t> nginx = nginxOfCommand(serve->pid());
  ASSERT_GE(nginx.size(), 2u) << "no master or no worker";
  const std::string master = commandLine(nginx[0]);
  ASSERT_NE(master.find("nginx: master process"), std::string::npos) << master;
  // Its private folder, from the master's command line (-p FOLDER/).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(master, m, std::regex(R"(-p (\S+)/ )"))) << master;
  const std::filesystem::path folder = m[1].str();
  EXPECT_TRUE(std::filesystem::exists(folder / "nginx.pid"));

  serve->signal(GetParam());
  ASSERT_TRUE(serve->wait(20s));
  expectAllEnd(nginx);
  httplib::Client p("127.0.0.1", probe);
  EXPECT_FALSE(p.Get("/probe")) << "the probe port still answers";
  // A killed lumora-serve cannot remove its folder: the next one does.
  if (GetParam() == SIGKILL) {
    EXPECT_TRUE(std::filesystem::exists(folder));
    auto next = runUntilReady(https, probe);
    ASSERT_TRUE(next->running());
    next->signal(SIGTERM);
    EXPECT_EQ(next->wait(20s), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignal, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& p) { return std::string(p.param == SIGKILL ? "sigkill" : "sigterm"); });

struct TempSetting {
  const char* variable;
  bool names = true;  // a folder; otherwise a path that names none
};

void PrintTo(const TempSetting& t, std::ostream* os) { *os << t.variable; }

class TempFolderSetting : public ServeCommand, public ::testing::WithParamInterface<TempSetting> {};

// The private folder is made in the folder the first variable set names,
// each variable alone; one naming no folder is not used, and lumora-serve says so.
TEST_P(TempFolderSetting, IsReadFromEachVariableAndSaidWhenNotUsed) {
  const auto temp = dir.path() / "temp";
  std::filesystem::create_directories(temp);
  const auto setting = GetParam().names ? temp : dir.path() / "nowhere";
  std::vector<std::string> args{"/usr/bin/env", "-u", "TMPDIR", "-u", "TMP", "-u", "TEMP", "-u", "TEMPDIR",
                                std::string(GetParam().variable) + "=" + setting.string(), LUMORA_SERVE_EXE, "--root",
                                root().string(), "--https-port", "0", "--probe-port", "0"};
  Subprocess serve("/usr/bin/env", args, errFile());
  const auto line = serve.readLine(30s);
  ASSERT_TRUE(line && line->rfind("lumora-serve: https://", 0) == 0) << readText(errFile());
  const auto made = namesIn(temp);
  const std::string said = readText(errFile());
  if (GetParam().names) {
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made.front().rfind("lumora-serve-", 0), 0u) << made.front();
    EXPECT_EQ(said, "");
  } else {
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(said, "lumora-serve: " + setting.string() + " (" + GetParam().variable +
                        ") is not used: it names no folder; the private folder is made in /tmp\n");
  }
  serve.signal(SIGTERM);
  EXPECT_EQ(serve.wait(30s), 0);
  EXPECT_TRUE(namesIn(temp).empty()) << "the private folder was left";
}

INSTANTIATE_TEST_SUITE_P(Variables, TempFolderSetting,
                         ::testing::Values(TempSetting{"TMPDIR"}, TempSetting{"TMP"}, TempSetting{"TEMP"},
                                           TempSetting{"TEMPDIR"}, TempSetting{"TMPDIR", false},
                                           TempSetting{"TEMPDIR", false}),
                         [](const auto& p) { return std::string(p.param.variable) + (p.param.names ? "" : "_naming_no_folder"); });

// A pty: lumora-serve's controlling terminal, as a shell's would be.
struct Terminal {
  Terminal() {
    if (::openpty(&near, &far, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    ::fcntl(near, F_SETFD, FD_CLOEXEC);
    ::fcntl(far, F_SETFD, FD_CLOEXEC);
  }
  ~Terminal() {
    for (int fd : {near, far})
      if (fd >= 0) ::close(fd);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  int near = -1;  // the side a terminal emulator holds
  int far = -1;   // the side lumora-serve gets
};

struct TerminalEnd {
  const char* name;
  void (*end)(Terminal&);
};

class OnATerminal : public ServeCommand, public ::testing::WithParamInterface<TerminalEnd> {};

// Started from a terminal, lumora-serve keeps it from every nginx process (a
// worker could otherwise push keystrokes into it), and the terminal's Ctrl-C
// or hangup still stop the server with nothing of nginx left.
TEST_P(OnATerminal, NoNginxProcessHasItAndItsEndStillStopsTheServer) {
  Terminal terminal;
  ChildSetup setup;
  setup.terminal = terminal.far;
  int https = 0, probe = 0;
  auto serve = runUntilReady(https, probe, setup);
  ASSERT_GT(https, 0);
  ::close(terminal.far);
  terminal.far = -1;
  const auto own = placeOf(serve->pid());
  ASSERT_TRUE(own);
  ASSERT_NE(own->terminal, 0) << "lumora-serve did not get the terminal";
  const std::vector<pid_t> nginx = nginxOfCommand(serve->pid());
  ASSERT_GE(nginx.size(), 2u) << "no master or no worker";
  for (pid_t pid : nginx) {
    const auto place = placeOf(pid);
    ASSERT_TRUE(place) << pid;
    EXPECT_EQ(place->terminal, 0) << commandLine(pid);
    EXPECT_NE(place->session, own->session) << commandLine(pid);
  }

  GetParam().end(terminal);
  EXPECT_EQ(serve->wait(20s), 0) << readText(errFile());
  expectAllEnd(nginx);
  httplib::Client p("127.0.0.1", probe);
  EXPECT_FALSE(p.Get("/probe")) << "the probe port still answers";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, OnATerminal,
    ::testing::Values(TerminalEnd{"ctrl_c",
                                  [](Terminal& term) {
                                    const char interrupt = 0x03;
                                    ASSERT_EQ(::write(term.near, &interrupt, 1), 1);
                                  }},
                      TerminalEnd{"hangup",
                                  [](Terminal& term) {
                                    ::close(term.near);
                                    term.near = -1;
                                  }}),
    [](const auto& p) { return std::string(p.param.name); });

struct Inherited {
  const char* name;
  ChildSetup setup;
};

class InheritedSigchld : public ServeCommand, public ::testing::WithParamInterface<Inherited> {};

// Whatever its parent left SIGCHLD as, lumora-serve reaps its own nginx: a
// master killed with SIGKILL is reported, the rest of its group is killed,
// and nothing answers on the ports.
TEST_P(InheritedSigchld, AKilledMasterLeavesNothingOfItsGroup) {
  int https = 0, probe = 0;
  auto serve = runUntilReady(https, probe, GetParam().setup);
  ASSERT_GT(https, 0);
  const std::vector<pid_t> nginx = nginxOfCommand(serve->pid());
  ASSERT_GE(nginx.size(), 2u) << "no master or no worker";
  const pid_t master = nginx.front();
  ASSERT_EQ(::kill(master, SIGKILL), 0);
  EXPECT_EQ(serve->wait(20s), 1);
  EXPECT_NE(readText(errFile()).find("nginx stopped"), std::string::npos) << readText(errFile());
  expectAllEnd(nginx, master);
  httplib::Client p("127.0.0.1", probe);
  EXPECT_FALSE(p.Get("/probe")) << "a worker still answers the probe";
  httplib::SSLClient c("127.0.0.1", https);
  c.enable_server_certificate_verification(false);
  EXPECT_FALSE(c.Get("/Lumora/Math_01/q01.lcm")) << "a worker still serves the tree";
}

INSTANTIATE_TEST_SUITE_P(Dispositions, InheritedSigchld,
                         ::testing::Values(Inherited{"ignored", ChildSetup{{SIGCHLD}, {}, -1}},
                                           Inherited{"blocked", ChildSetup{{}, {SIGCHLD}, -1}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(ServeCommand, APortInUseIsReportedWithoutAReadyLine) {
  int https = 0, probe = 0;
  auto first = runUntilReady(https, probe);
  ASSERT_GT(https, 0);
  auto second = std::make_unique<Subprocess>(
      LUMORA_SERVE_EXE,
      std::vector<std::string>{"--root", root().string(), "--https-port", std::to_string(https), "--probe-port", "0"},
      dir.path() / "second.txt");
  EXPECT_FALSE(second->readLine(20s));
  EXPECT_EQ(second->wait(20s), 1);
  EXPECT_NE(readText(dir.path() / "second.txt").find("cannot listen for HTTPS on 127.0.0.1:" + std::to_string(https)),
            std::string::npos)
      << readText(dir.path() / "second.txt");
}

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
