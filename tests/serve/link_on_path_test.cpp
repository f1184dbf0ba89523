// Links on the paths root gives lumora-serve. The attacker is a local user
// (daemon) who owns a folder, the teacher's, and plants links in it from
// their own process, aiming at another user's (bin's) private folder or at
// root's own files: started by root, the server refuses such a path at start,
// naming the link, and serves, reads or writes nothing of theirs. Root's own
// links on a path, and a folder of the teacher's with no link, still work.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "content_tree.h"
#include "https_get.h"
#include "lumora-serve/content_server.h"
#include "lumora-serve/test_certificate.h"
#include "nginx_server.h"
#include "subprocess.h"
#include "test_user.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using namespace std::chrono_literals;
using serve::ContentServer;
using serve::ServeOptions;

constexpr const char* OtherUser = "bin";
const std::string OthersSecret = "bin's private file";
const std::string RootsCa = "root's own CA file";

Fetched get(const ContentServer& s, const std::string& path) { return getUnverified(s.httpsPort(), path); }

void chownAll(const std::filesystem::path& top, const User& u) {
  ASSERT_EQ(::lchown(top.c_str(), u.uid, u.gid), 0) << top;
  for (const auto& e : std::filesystem::recursive_directory_iterator(top))
    ASSERT_EQ(::lchown(e.path().c_str(), u.uid, u.gid), 0) << e.path();
}

// teacher/ is the attacker's folder; other/ is bin's, 0700, with a 0600 file
// at an address the server serves; rootonly/ is root's, 0700, with a CA file,
// a certificate and its key; served/ is a tree of root's.
class LinkOnPath : public ::testing::Test {
 public:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the link rule is root's: these tests need root";
    const auto a = userNamed(Attacker);
    const auto o = userNamed(OtherUser);
    if (::access(SetPriv, X_OK) != 0 || !a || !o)
      GTEST_SKIP() << "needs " << SetPriv << " and users " << Attacker << " and " << OtherUser;
    attacker = *a;
    other = *o;
    base = std::filesystem::canonical(dir.path());
    std::filesystem::permissions(base, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    std::filesystem::create_directories(teacher());
    chownAll(teacher(), attacker);

    writeText(base / "other" / "Lumora" / "Math_01" / "q01.lcm", OthersSecret);
    ASSERT_EQ(::chmod((base / "other").c_str(), 0700), 0);
    ASSERT_EQ(::chmod((base / "other" / "Lumora" / "Math_01" / "q01.lcm").c_str(), 0600), 0);
    chownAll(base / "other", other);

    auto certs = serve::makeTestCertificates();
    writeText(rootOnly() / "ca.pem", RootsCa);
    writeText(rootOnly() / "server.pem", certs.server.certificatePem);
    writeText(rootOnly() / "server.key", certs.server.privateKeyPem);
    ASSERT_EQ(::chmod(rootOnly().c_str(), 0700), 0);

    files = sampleFiles();
    writeTree(base / "served", files);
  }

  std::filesystem::path teacher() const { return base / "teacher"; }
  std::filesystem::path rootOnly() const { return base / "rootonly"; }

  // A command run by the attacker's own process.
  void asAttacker(const std::vector<std::string>& command) {
    std::vector<std::string> args = asUser(attacker);
    args.insert(args.end(), command.begin(), command.end());
    Subprocess p(SetPriv, args, base / "attacker.txt");
    ASSERT_EQ(p.wait(30s), 0) << readText(base / "attacker.txt");
  }
  void plant(const std::string& link, const std::filesystem::path& target) {
    asAttacker({"/bin/ln", "-s", target.string(), (teacher() / link).string()});
    struct stat st {};
    ASSERT_EQ(::lstat((teacher() / link).c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, attacker.uid) << "the link is not the attacker's";
  }

  ServeOptions serving(const std::filesystem::path& root) const {
    ServeOptions o;
    o.root = root;
    o.httpsPort = 0;
    o.probePort = 0;
    return o;
  }

  testing::TempDir dir;
  std::filesystem::path base;
  User attacker;
  User other;
  std::vector<TreeFile> files;
};

struct PlantedLink {
  const char* name;
  const char* link;    // in the attacker's folder
  const char* target;  // below the fixture's folder ("" for itself)
  std::function<void(ServeOptions&, const LinkOnPath&)> use;
};

void PrintTo(const PlantedLink& c, std::ostream* os) { *os << c.name; }

class PlantedLinks : public LinkOnPath, public ::testing::WithParamInterface<PlantedLink> {};

TEST_P(PlantedLinks, AreRefusedAtStartNamingTheLinkAndReachNothing) {
  plant(GetParam().link, base / GetParam().target);
  ServeOptions o = serving(base / "served");
  GetParam().use(o, *this);
  ContentServer s(o);
  try {
    s.start();
    const Fetched got = get(s, "/Lumora/Math_01/q01.lcm");
    ADD_FAILURE() << "started; /Lumora/Math_01/q01.lcm answered " << got.status;
    EXPECT_NE(got.body, OthersSecret) << "served " << OtherUser << "'s private file";
  } catch (const std::runtime_error& e) {
    const std::string said = e.what();
    EXPECT_NE(said.find((teacher() / GetParam().link).string() + " is a link that " + Attacker + " owns"),
              std::string::npos)
        << said;
  }
  EXPECT_EQ(readText(rootOnly() / "ca.pem"), RootsCa) << "root's file was replaced";
  EXPECT_EQ(readText(base / "other" / "Lumora" / "Math_01" / "q01.lcm"), OthersSecret);
}

void givenPair(ServeOptions& o, const std::filesystem::path& cert, const std::filesystem::path& key) {
  o.certFile = cert;
  o.keyFile = key;
  o.caOut.clear();
}

INSTANTIATE_TEST_SUITE_P(
    Links, PlantedLinks,
    ::testing::Values(
        PlantedLink{"tree_to_another_users_private_folder", "tree", "other",
                    [](auto& o, auto& f) { o.root = f.teacher() / "tree"; }},
        PlantedLink{"folder_on_the_trees_path", "shortcut", "",
                    [](auto& o, auto& f) { o.root = f.teacher() / "shortcut" / "other"; }},
        PlantedLink{"ca_out_folder_to_roots_folder", "state", "rootonly",
                    [](auto& o, auto& f) { o.caOut = f.teacher() / "state" / "ca.pem"; }},
        PlantedLink{"ca_out_file_to_roots_file", "ca.pem", "rootonly/ca.pem",
                    [](auto& o, auto& f) { o.caOut = f.teacher() / "ca.pem"; }},
        PlantedLink{"certificate_to_roots_certificate", "cert.pem", "rootonly/server.pem",
                    [](auto& o, auto& f) { givenPair(o, f.teacher() / "cert.pem", f.rootOnly() / "server.key"); }},
        PlantedLink{"key_to_roots_key", "key.pem", "rootonly/server.key",
                    [](auto& o, auto& f) { givenPair(o, f.rootOnly() / "server.pem", f.teacher() / "key.pem"); }}),
    [](const auto& p) { return std::string(p.param.name); });

struct AllowedPath {
  const char* name;
  // Makes what the case needs and sets the options; returns where the CA file
  // is to land (empty: none written).
  std::function<std::filesystem::path(ServeOptions&, LinkOnPath&)> use;
};

void PrintTo(const AllowedPath& c, std::ostream* os) { *os << c.name; }

class AllowedPaths : public LinkOnPath, public ::testing::WithParamInterface<AllowedPath> {};

TEST_P(AllowedPaths, StartAndServeTheTree) {
  ServeOptions o = serving(base / "served");
  const std::filesystem::path caLands = GetParam().use(o, *this);
  ContentServer s(o);
  s.start();
  const Fetched got = get(s, files.front().urlPath);
  EXPECT_EQ(got.status, 200);
  EXPECT_TRUE(got.body == files.front().bytes);
  if (!caLands.empty()) {
    EXPECT_EQ(readText(caLands), s.caCertificatePem());
  }
  EXPECT_EQ(readText(rootOnly() / "ca.pem"), RootsCa);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AllowedPaths,
    ::testing::Values(
        AllowedPath{"roots_link_to_the_tree",
                    [](auto& o, auto& f) {
                      std::filesystem::create_directory_symlink(f.base / "served", f.base / "link");
                      o.root = f.base / "link";
                      return std::filesystem::path();
                    }},
        AllowedPath{"roots_link_to_the_ca_files_folder",
                    [](auto& o, auto& f) {
                      std::filesystem::create_directories(f.base / "state");
                      std::filesystem::create_directory_symlink("state", f.base / "link");
                      o.caOut = f.base / "link" / "ca.pem";
                      return f.base / "state" / "ca.pem";
                    }},
        AllowedPath{"roots_links_to_the_certificate_and_key",
                    [](auto& o, auto& f) {
                      std::filesystem::create_symlink(f.rootOnly() / "server.pem", f.base / "cert.pem");
                      std::filesystem::create_symlink(f.rootOnly() / "server.key", f.base / "key.pem");
                      givenPair(o, f.base / "cert.pem", f.base / "key.pem");
                      return std::filesystem::path();
                    }},
        // The teacher's own folders, made by the teacher: no link, nothing refused.
        AllowedPath{"the_teachers_tree_and_ca_folder",
                    [](auto& o, auto& f) {
                      writeTree(f.base / "made" / "tree", f.files);
                      f.asAttacker({"/bin/cp", "-r", (f.base / "made" / "tree").string(), f.teacher().string()});
                      f.asAttacker({"/bin/mkdir", (f.teacher() / "state").string()});
                      o.root = f.teacher() / "tree";
                      o.caOut = f.teacher() / "state" / "ca.pem";
                      return f.teacher() / "state" / "ca.pem";
                    }}),
    [](const auto& p) { return std::string(p.param.name); });

// The CA file is written once nginx listens, into the folder walked at start:
// the teacher swapping that folder for a link in between (here just before
// nginx runs) changes where nothing goes.
TEST_F(LinkOnPath, TheCaFilesFolderSwappedForALinkAfterTheStartStillGetsIt) {
  if (!NginxServer::available()) GTEST_SKIP() << NginxProgram << " is not installed";
  asAttacker({"/bin/mkdir", (teacher() / "state").string()});
  const auto swapper = base / "swap-then-nginx";
  writeText(swapper, "#!/bin/sh\n" + std::string(SetPriv) + " --reuid=" + std::to_string(attacker.uid) +
                         " --regid=" + std::to_string(attacker.gid) + " --clear-groups /bin/sh -c 'mv " +
                         (teacher() / "state").string() + " " + (teacher() / "state.old").string() +
                         " && ln -s " + rootOnly().string() + " " + (teacher() / "state").string() +
                         "' || exit 1\nexec " + NginxProgram + " \"$@\"\n");
  ASSERT_EQ(::chmod(swapper.c_str(), 0755), 0);
  ServeOptions o = serving(base / "served");
  o.caOut = teacher() / "state" / "ca.pem";
  o.nginxProgram = swapper.string();
  ContentServer s(o);
  s.start();
  ASSERT_TRUE(std::filesystem::is_symlink(teacher() / "state")) << "the swap did not run";
  EXPECT_EQ(readText(rootOnly() / "ca.pem"), RootsCa) << "root's file was replaced";
  EXPECT_EQ(readText(teacher() / "state.old" / "ca.pem"), s.caCertificatePem());
}

}  // namespace
}  // namespace lumora::serve_test
