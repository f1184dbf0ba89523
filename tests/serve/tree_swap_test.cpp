// Whoever owns a folder on the served tree's path may rename it and put a
// link in its place while the server runs: nothing outside the tree may be
// served then, though the link leads to a tree of the same shape. lumora-serve
// (run by this process and by another user) holds the tree it started with
// and goes on serving it; Debian's nginx with the site a school copies
// (docs/nginx-lumora.conf) finds a link on the path and serves nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <ostream>
#include <regex>
#include <string>
#include <thread>

#include "content_tree.h"
#include "https_get.h"
#include "lumora-serve/content_server.h"
#include "lumora-serve/nginx_config.h"
#include "lumora-serve/nginx_process.h"
#include "lumora-serve/owned_fd.h"
#include "lumora-serve/test_certificate.h"
#include "nginx_server.h"
#include "subprocess.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;

// The body of each file behind the link, so one comparison tells whether an answer came from
// outside the served tree.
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
};

// Replaces the last component of the served path. The old tree stays on the same file system under
// another name, so a server holding it open can still read it.
void swapTree(const Layout& l) {
  std::filesystem::rename(l.tree(), l.teacher() / "tree.old");
  std::filesystem::create_directory_symlink(l.elsewhere() / "tree", l.tree());
}
// Replaces a folder above the tree: tree() keeps its spelling but now resolves through the link to
// elsewhere/tree, and the last component itself is no link.
void swapParent(const Layout& l) {
  std::filesystem::rename(l.teacher(), l.base / "teacher.old");
  std::filesystem::create_directory_symlink(l.elsewhere(), l.teacher());
}
void swapForRelative(const Layout& l) {
  std::filesystem::rename(l.tree(), l.teacher() / "tree.old");
  // A relative target is resolved from the folder that holds the link, so this is
  // teacher/../elsewhere/tree, the same place swapTree links to.
  std::filesystem::create_directory_symlink("../elsewhere/tree", l.tree());
}

const Swap Swaps[] = {
    {"tree_for_a_link_to_a_tree_outside", swapTree},
    {"its_folder_for_a_link_to_a_folder_outside", swapParent},
    {"tree_for_a_relative_link_to_a_tree_outside", swapForRelative},
};

enum class Server { LumoraServe, LumoraServeRunByAnotherUser, SchoolSite };

// The result becomes part of a test name, so it keeps to letters, digits and underscores.
std::string nameOf(Server s) {
  return s == Server::LumoraServe                  ? "lumora_serve"
         : s == Server::LumoraServeRunByAnotherUser ? "lumora_serve_as_another_user"
                                                     : "school_site";
}
// gtest finds these overloads by argument type and prints the names in failure messages instead of
// raw bytes.
void PrintTo(Server s, std::ostream* os) { *os << nameOf(s); }
void PrintTo(const Swap& s, std::ostream* os) { *os << s.name; }

// Builds both trees, then starts the server chosen by the first parameter. Each start function
// leaves the HTTPS port in port, which get uses by default; the second parameter is applied later,
// by the test body.
class TreeSwap : public ::testing::TestWithParam<std::tuple<Server, Swap>> {
 public:
  void SetUp() override {
    // Resolves links in the temporary folder's own path, so that the only link on the way to the
    // tree is the one a swap makes.
    layout.base = std::filesystem::canonical(dir.path());
    files = sampleFiles();
    writeTree(layout.tree(), files);
    // Where the link leads, a file at every address the first tree serves.
    for (const auto& f : files) writeText(layout.elsewhere() / "tree" / f.urlPath.substr(1), Secret);
    // A skip or fatal failure inside a start function returns only from that function, so these
    // calls come last; gtest then leaves out the test body.
    switch (std::get<0>(GetParam())) {
      case Server::LumoraServe: startInProcess(); break;
      case Server::LumoraServeRunByAnotherUser: startAsAnotherUser(); break;
      case Server::SchoolSite: startSchoolSite(); break;
    }
  }

  void startInProcess() {
    serve::ServeOptions o;
    o.root = layout.tree();
    // Port 0 asks for any free port; the real one is read back once start has returned.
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
    // setpriv changes the ids and then execs the server in the same process, so the signals
    // Subprocess sends on destruction reach the server itself.
    command = std::make_unique<Subprocess>(
        SetPriv,
        std::vector<std::string>{"--reuid=" + std::string(OtherUser), "--regid=" + std::string(OtherUser),
                                 "--clear-groups", LUMORA_SERVE_EXE, "--root", layout.tree().string(),
                                 "--https-port", "0", "--probe-port", "0"},
        dir.path() / "stderr.txt");
    auto line = command->readLine(30s);
    std::smatch m;
    // The capture is the port: an address ending in :40123 gives 40123. If no line came within the
    // timeout, the match is not tried and the server's stderr is shown.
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
    // Only a master started by root can switch its workers to another user, so the value is set
    // for root alone.
    if (::geteuid() == 0) prefix.user = "nobody nogroup";
    // A port found free can be taken by another process before nginx binds it, so each of up to
    // four attempts picks new ports and writes the configuration again.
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
      // Owns the descriptor while launch.output merely borrows its number, so it has to stay in
      // scope until the process has been launched.
      const serve::OwnedFd output(::open((work / "nginx.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
      launch.output = output.get();
      nginx = std::make_unique<serve::NginxProcess>(launch);
      // Polls every 10 ms until nginx answers, ends or 20 s have passed. An early end moves
      // straight on to the next attempt.
      for (auto deadline = std::chrono::steady_clock::now() + 20s;
           std::chrono::steady_clock::now() < deadline && !nginx->ended() && port < 0;
           std::this_thread::sleep_for(10ms)) {
        // Any HTTP status will do, even an error, since this only shows that nginx is listening.
        // The port is passed explicitly because port is still -1 here.
        if (get("/", https).status > 0) port = https;
      }
    }
    ASSERT_GT(port, 0) << readText(work / "error.log");
  }

  Fetched get(const std::string& path, int at = -1) const { return getUnverified(at < 0 ? port : at, path); }

  // Declared before the servers, so it is destroyed after them: they stop while their files and
  // logs still have a folder.
  testing::TempDir dir;
  Layout layout;
  std::vector<TreeFile> files;
  std::unique_ptr<serve::ContentServer> server;
  std::unique_ptr<Subprocess> command;
  std::unique_ptr<serve::NginxProcess> nginx;
  int port = -1;
};

TEST_P(TreeSwap, ServesTheFirstTreeOrNothingButNeverWhereTheLinkLeads) {
  // Without this check a server that never served the tree would pass the school site's part
  // below, where 404 is accepted.
  for (const auto& f : files) {
    const Fetched before = get(f.urlPath);
    ASSERT_EQ(before.status, 200) << f.urlPath;
    ASSERT_TRUE(before.body == f.bytes) << f.urlPath;
  }

  // The server keeps running across the swap; the requests after it use the same port.
  std::get<1>(GetParam()).swap(layout);
  const bool holdsTheFirstTree = std::get<0>(GetParam()) != Server::SchoolSite;
  for (const auto& f : files) {
    const Fetched after = get(f.urlPath);
    EXPECT_NE(after.status, -1) << f.urlPath << ": no answer";
    EXPECT_NE(after.body, Secret) << f.urlPath << ": served from where the link leads";
    if (holdsTheFirstTree) {
      EXPECT_EQ(after.status, 200) << f.urlPath << ": the first tree is no longer served";
    } else {
      // The school site may refuse or still answer with the file; a 200 must then pass the byte
      // comparison below as well.
      EXPECT_TRUE(after.status == 200 || after.status == 404) << f.urlPath << ": " << after.status;
    }
    // Comparing with the original bytes also catches wrong content other than Secret, such as an
    // empty or shortened body.
    if (after.status == 200) {
      EXPECT_TRUE(after.body == f.bytes) << f.urlPath << ": " << after.body.size() << " bytes, not the first tree's";
    }
  }
}

// Three servers times three swaps give nine tests, each named after both, such as
// school_site_tree_for_a_link_to_a_tree_outside.
INSTANTIATE_TEST_SUITE_P(
    Swaps, TreeSwap,
    ::testing::Combine(::testing::Values(Server::LumoraServe, Server::LumoraServeRunByAnotherUser, Server::SchoolSite),
                       ::testing::ValuesIn(Swaps)),
    [](const auto& p) { return nameOf(std::get<0>(p.param)) + "_" + std::get<1>(p.param).name; });

}  // namespace
}  // namespace lumora::serve_test
