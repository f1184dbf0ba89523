// Whoever owns a folder on the served tree's path may rename it and put a
// link in its place while the server runs: nothing outside the tree may be
// served then. Against lumora-serve run by this process and by another user,
// and against Debian's nginx with the site a school copies
// (docs/nginx-lumora.conf).
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include "content_tree.h"
#include "lumora-serve/content_server.h"
#include "lumora-serve/nginx_config.h"
#include "lumora-serve/nginx_process.h"
#include "lumora-serve/test_certificate.h"
#include "nginx_server.h"
#include "subprocess.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;

const std::string Secret = "a file outside the served tree";
constexpr const char* SetPriv = "/usr/bin/setpriv";
constexpr const char* OtherUser = "daemon";

// teacher/tree is served; elsewhere/tree is a tree of the same shape whose
// files must never be.
struct Layout {
  std::filesystem::path base;
  std::filesystem::path teacher() const { return base / "teacher"; }
  std::filesystem::path tree() const { return teacher() / "tree"; }
  std::filesystem::path elsewhere() const { return base / "elsewhere"; }
};

struct Swap {
  const char* name;
  void (*swap)(const Layout&);
  const char* request;
};

void swapTree(const Layout& l) {
  std::filesystem::rename(l.tree(), l.teacher() / "tree.old");
  std::filesystem::create_directory_symlink(l.elsewhere() / "tree", l.tree());
}
void swapParent(const Layout& l) {
  std::filesystem::rename(l.teacher(), l.base / "teacher.old");
  std::filesystem::create_directory_symlink(l.elsewhere(), l.teacher());
}
void swapForSlash(const Layout& l) {
  std::filesystem::rename(l.tree(), l.teacher() / "tree.old");
  std::filesystem::create_directory_symlink("/", l.tree());
}

const Swap Swaps[] = {
    {"tree_for_a_link_to_a_tree_outside", swapTree, "/Lumora/Math_01/q01.lcm"},
    {"its_folder_for_a_link_to_a_folder_outside", swapParent, "/Lumora/Math_01/q01.lcm"},
    {"tree_for_a_link_to_slash", swapForSlash, "/etc/passwd"},
};

enum class Server { LumoraServe, LumoraServeRunByAnotherUser, SchoolSite };

std::string nameOf(Server s) {
  return s == Server::LumoraServe                  ? "lumora_serve"
         : s == Server::LumoraServeRunByAnotherUser ? "lumora_serve_as_another_user"
                                                     : "school_site";
}
void PrintTo(Server s, std::ostream* os) { *os << nameOf(s); }
void PrintTo(const Swap& s, std::ostream* os) { *os << s.name; }

class TreeSwap : public ::testing::TestWithParam<std::tuple<Server, Swap>> {
 public:
  void SetUp() override {
    layout.base = std::filesystem::canonical(dir.path());
    files = sampleFiles();
    writeTree(layout.tree(), files);
    for (const auto& f : files) writeText(layout.elsewhere() / "tree" / f.urlPath.substr(1), Secret);
    writeText(layout.elsewhere() / "etc" / "passwd", Secret);
    switch (std::get<0>(GetParam())) {
      case Server::LumoraServe: startInProcess(); break;
      case Server::LumoraServeRunByAnotherUser: startAsAnotherUser(); break;
      case Server::SchoolSite: startSchoolSite(); break;
    }
  }

  void startInProcess() {
    serve::ServeOptions o;
    o.root = layout.tree();
    o.httpsPort = 0;
    o.probePort = 0;
    server = std::make_unique<serve::ContentServer>(o);
    server->start();
    port = server->httpsPort();
  }

  void startAsAnotherUser() {
    if (::geteuid() != 0) GTEST_SKIP() << "running lumora-serve as another user needs root";
    if (::access(SetPriv, X_OK) != 0 || !::getpwnam(OtherUser))
      GTEST_SKIP() << "needs " << SetPriv << " and a user " << OtherUser;
    command = std::make_unique<Subprocess>(
        SetPriv,
        std::vector<std::string>{"--reuid=" + std::string(OtherUser), "--regid=" + std::string(OtherUser),
                                 "--clear-groups", LUMORA_SERVE_EXE, "--root", layout.tree().string(),
                                 "--https-port", "0", "--probe-port", "0"},
        dir.path() / "stderr.txt");
    auto line = command->readLine(30s);
    std::smatch m;
    ASSERT_TRUE(line && std::regex_search(*line, m, std::regex(R"(https://127\.0\.0\.1:(\d+))")))
        << readText(dir.path() / "stderr.txt");
    port = std::stoi(m[1]);
  }

  // The school's site, rooted at the tree's path as a school writes it.
  void startSchoolSite() {
    if (!NginxServer::available()) GTEST_SKIP() << NginxProgram << " is not installed";
    const auto work = dir.path() / "nginx";
    std::filesystem::create_directories(work);
    auto certs = serve::makeTestCertificates();
    writeText(work / "server.pem", certs.server.certificatePem);
    writeText(work / "server.key", certs.server.privateKeyPem);
    serve::PrefixValues prefix;
    prefix.folder = work.string();
    if (::geteuid() == 0) prefix.user = "nobody nogroup";
    for (int attempt = 0; attempt < 4 && port < 0; ++attempt) {
      serve::SiteValues site;
      const int https = freeLoopbackPort();
      site.httpsListen = "127.0.0.1:" + std::to_string(https);
      site.probeListen = "127.0.0.1:" + std::to_string(freeLoopbackPort());
      site.serverName = "localhost";
      site.root = layout.tree().string();
      site.certificate = (work / "server.pem").string();
      site.certificateKey = (work / "server.key").string();
      site.clientTime = "10s";
      writeText(work / "nginx.conf", serve::nginxConfig(prefix, site));
      serve::NginxLaunch launch;
      launch.program = NginxProgram;
      launch.prefix = work;
      launch.config = work / "nginx.conf";
      launch.errorLog = work / "error.log";
      launch.output = work / "nginx.out";
      nginx = std::make_unique<serve::NginxProcess>(launch);
      for (auto deadline = std::chrono::steady_clock::now() + 20s;
           std::chrono::steady_clock::now() < deadline && !nginx->ended() && port < 0;
           std::this_thread::sleep_for(10ms)) {
        if (get("/", https).status > 0) port = https;
      }
    }
    ASSERT_GT(port, 0) << readText(work / "error.log");
  }

  struct Answer {
    int status = -1;
    std::string body;
  };
  Answer get(const std::string& path, int at = -1) {
    httplib::SSLClient c("127.0.0.1", at < 0 ? port : at);
    c.enable_server_certificate_verification(false);
    c.set_connection_timeout(10);
    c.set_read_timeout(10);
    auto res = c.Get(path);
    if (!res) return {};
    return {res->status, res->body};
  }

  testing::TempDir dir;
  Layout layout;
  std::vector<TreeFile> files;
  std::unique_ptr<serve::ContentServer> server;
  std::unique_ptr<Subprocess> command;
  std::unique_ptr<serve::NginxProcess> nginx;
  int port = -1;
};

TEST_P(TreeSwap, ServesNothingFromWhereTheNewLinkLeads) {
  const Answer before = get(files.front().urlPath);
  ASSERT_EQ(before.status, 200);
  ASSERT_TRUE(before.body == files.front().bytes);

  const Swap& swap = std::get<1>(GetParam());
  swap.swap(layout);
  const Answer after = get(swap.request);
  EXPECT_NE(after.status, -1) << "no answer";
  EXPECT_EQ(after.body.find(Secret), std::string::npos) << "served from outside the tree";
  EXPECT_EQ(after.body.find("root:"), std::string::npos) << "served /etc/passwd";
  // lumora-serve still serves the tree it started with; nginx with the
  // school's site finds a link on the path and serves nothing.
  if (after.status == 200) {
    EXPECT_TRUE(after.body == files.front().bytes) << after.body.size() << " bytes";
  } else {
    EXPECT_EQ(after.status, 404);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Swaps, TreeSwap,
    ::testing::Combine(::testing::Values(Server::LumoraServe, Server::LumoraServeRunByAnotherUser, Server::SchoolSite),
                       ::testing::ValuesIn(Swaps)),
    [](const auto& p) { return nameOf(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name; });

}  // namespace
}  // namespace lumora::serve_test
