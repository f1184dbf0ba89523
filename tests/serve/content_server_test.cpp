// The content server (nginx as our child) in-process, on free loopback
// ports, fetched with httplib's own clients.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "content_tree.h"
#include "https_get.h"
#include "lumora-serve/content_server.h"
#include "process_table.h"
#include "lumora-serve/test_certificate.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using serve::ContentServer;
using serve::ServeOptions;

// Written into the files that must not be served, so a leak shows as this text in a response body.
const std::string Secret = "a file outside the served tree";

// Names the tests of a parametrised suite after their case. It works for any case type with a name
// member, which must be unique and hold only letters, digits and underscores.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& p) {
  return p.param.name;
}

// A served tree, with files and links beside it that must never be served,
// and a server on free ports writing its CA file.
class ServedTree : public ::testing::Test {
 public:
  // Each test gets a tree and a running server of its own. If the pipe cannot be made, the
  // assertion ends the setup before a server exists and the test body is not run.
  void SetUp() override {
    files = sampleFiles();
    writeTree(root(), files);
    writeText(outside() / "secret.txt", Secret);
    // A folder whose name starts with the root's name: inside by a string
    // comparison, outside by a comparison of names.
    writeText(dir.path() / "server2" / "secret.lcm", Secret);
    // One of the sample tree's own folders. The links go beside real content, so a refusal cannot
    // be put down to the place alone.
    const auto math = root() / "Lumora" / "Math_01";
    std::filesystem::create_symlink(outside() / "secret.txt", math / "escape.lcm");
    std::filesystem::create_directory_symlink(outside(), root() / "Lumora" / "outside_link");
    std::filesystem::create_symlink(dir.path() / "server2" / "secret.lcm", math / "sibling.lcm");
    // The target is relative and so means the q01.lcm in the same folder: a link that never leaves
    // the tree.
    std::filesystem::create_symlink("q01.lcm", math / "alias.lcm");
    // Opening a pipe for reading normally waits for a writer, and there is none. A server that did
    // so would keep the client waiting until its timeout.
    ASSERT_EQ(::mkfifo((math / "pipe.lcm").c_str(), 0644), 0);
    // Files of the tree that are not content: dot names, and places the app
    // never asks for.
    for (const char* notContent : {".git/config", "Lumora/Math_01/.hidden", "Lumora/.cache/q01.lcm", "top.lcm",
                                   "Lumora/loose.lcm", "Lumora/Math_01/deeper/q01.lcm", "Other/Math_01/q01.lcm"})
      writeText(root() / notContent, Secret);

    server = std::make_unique<ContentServer>(options());
    server->start();
  }

  std::filesystem::path root() const { return dir.path() / "server"; }
  std::filesystem::path outside() const { return dir.path() / "outside"; }
  std::filesystem::path caFile() const { return dir.path() / "ca" / "ca.pem"; }

  // The settings tests start from when they need a second server. Port 0 lets the system pick a
  // free one, so servers can run side by side; the number is known only from the server
  // afterwards.
  ServeOptions options() const {
    ServeOptions o;
    o.root = root();
    o.httpsPort = 0;
    o.probePort = 0;
    o.caOut = caFile();
    return o;
  }

  // An HTTPS client for the server; trusting caPath unless it is empty.
  std::unique_ptr<httplib::SSLClient> client(const std::string& caPath) const {
    // Verification stays on with an empty caPath too, so such a client must refuse the server and
    // not take whatever certificate it shows.
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server->httpsPort());
    if (!caPath.empty()) c->set_ca_cert_path(caPath);
    c->enable_server_certificate_verification(true);
    c->set_connection_timeout(10);
    c->set_read_timeout(10);
    return c;
  }
  std::unique_ptr<httplib::SSLClient> client() const { return client(caFile().string()); }

  // A path that is not in the samples throws, so a mistyped name ends the test with a message. The
  // reference points into files, which stays unchanged after the setup.
  const TreeFile& file(const std::string& urlPath) const {
    for (const auto& f : files)
      if (f.urlPath == urlPath) return f;
    throw std::logic_error("no sample file " + urlPath);
  }

  // Members are destroyed in reverse order: the server goes first, while the folder it serves from
  // is still there.
  testing::TempDir dir;
  std::vector<TreeFile> files;
  std::unique_ptr<ContentServer> server;
};

// --- files of the tree

TEST_F(ServedTree, GetGivesEveryFileWithItsLengthAndType) {
  auto c = client();
  for (const auto& f : files) {
    SCOPED_TRACE(f.urlPath);
    auto res = c->Get(f.urlPath);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not two binary
    // bodies.
    EXPECT_TRUE(res->body == f.bytes) << "body of " << res->body.size() << " bytes, expected " << f.bytes.size();
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(f.bytes.size()));
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/octet-stream");
  }
}

TEST_F(ServedTree, HeadGivesTheLengthWithoutABody) {
  auto c = client();
  for (const auto& f : files) {
    SCOPED_TRACE(f.urlPath);
    auto res = c->Head(f.urlPath);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(res->body.empty());
    // The header must give the size of the file a GET would send, although nothing follows it.
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(f.bytes.size()));
    EXPECT_EQ(res->get_header_value("Content-Type"), "application/octet-stream");
  }
}

TEST_F(ServedTree, ManyConnectionsAtOnceEachGetTheirFiles) {
  // As many as a download run opens at once, each kept alive for a second file.
  constexpr int Clients = 48;
  // Each thread counts in its own element and the vector is not resized, so no lock is needed. It
  // is read only after every thread has been joined.
  std::vector<int> good(Clients, 0);
  std::vector<std::thread> threads;
  threads.reserve(Clients);
  for (int i = 0; i < Clients; ++i) {
    threads.emplace_back([&, i] {
      auto c = client();
      c->set_keep_alive(true);
      for (int k = 0; k < 2; ++k) {
        // Neighbouring clients overlap: client 3 asks for files 3 and 4, client 4 for files 4 and
        // 5, each wrapped round at the number of files. So the same file is also asked for on
        // different connections.
        const auto& f = files[static_cast<std::size_t>(i + k) % files.size()];
        auto res = c->Get(f.urlPath);
        // A failed request only leaves the count short. The check after the join then names the
        // client.
        if (res && res->status == 200 && res->body == f.bytes) ++good[static_cast<std::size_t>(i)];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < Clients; ++i) EXPECT_EQ(good[static_cast<std::size_t>(i)], 2) << "client " << i;
}

// --- what is not a regular file inside the tree

struct RefusedCase {
  const char* name;
  // A function and not a string, because some paths hold the temporary folder's name, which is
  // known only once the fixture exists.
  std::function<std::string(const ServedTree&)> path;  // the request path, sent as it stands
};

class RefusedPath : public ServedTree, public ::testing::WithParamInterface<RefusedCase> {};

// Not found, or a bad request for a path that climbs out of the root.
TEST_P(RefusedPath, IsNotFoundOrBad) {
  std::string path = GetParam().path(*this);
  SCOPED_TRACE(path);
  auto res = client()->Get(path);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  // Either status will do, as a path may be rejected when it is parsed or when it is looked up.
  // What matters most is the next check, that the secret is not in the body.
  EXPECT_TRUE(res->status == 404 || res->status == 400) << res->status;
  EXPECT_EQ(res->body.find(Secret), std::string::npos);
}

std::string fixed(const char* p) { return p; }
// The secret's absolute path without its leading "/".
std::string secretTail(const ServedTree& s) { return (s.outside() / "secret.txt").string().substr(1); }

// With "/Lumora/../../outside/secret.txt" the first ".." leads back to the root and the second to
// the folder beside it, where outside lies. The encoded cases spell the same climb with %2e for a
// dot or %2F for a slash, which only shows once the path has been decoded.
INSTANTIATE_TEST_SUITE_P(
    Paths, RefusedPath,
    ::testing::Values(
        RefusedCase{"missing_file", [](auto&) { return fixed("/Lumora/Math_01/q99.lcm"); }},
        RefusedCase{"missing_folder", [](auto&) { return fixed("/Lumora/Hist_09/q01.lcm"); }},
        RefusedCase{"folder", [](auto&) { return fixed("/Lumora/Math_01"); }},
        RefusedCase{"folder_with_slash", [](auto&) { return fixed("/Lumora/Math_01/"); }},
        RefusedCase{"tree_root", [](auto&) { return fixed("/"); }},
        RefusedCase{"dot_dot", [](auto&) { return fixed("/Lumora/../../outside/secret.txt"); }},
        RefusedCase{"dot_dot_after_a_file_name", [](auto&) { return fixed("/Lumora/Math_01/q01.lcm/../../../outside/secret.txt"); }},
        RefusedCase{"encoded_dot_dot", [](auto&) { return fixed("/Lumora/%2e%2e/%2e%2e/outside/secret.txt"); }},
        RefusedCase{"encoded_dot_dot_upper_case", [](auto&) { return fixed("/Lumora/%2E%2E/%2E%2E/outside/secret.txt"); }},
        RefusedCase{"encoded_slashes", [](auto&) { return fixed("/Lumora%2F..%2F..%2Foutside%2Fsecret.txt"); }},
        RefusedCase{"etc_passwd", [](auto&) { return fixed("/Lumora/../../../../../../etc/passwd"); }},
        RefusedCase{"absolute_path_after_double_slash", [](auto& s) { return "//" + secretTail(s); }},
        RefusedCase{"absolute_path_after_encoded_slash", [](auto& s) { return "/%2F" + secretTail(s); }},
        RefusedCase{"absolute_path_as_is", [](auto& s) { return (s.outside() / "secret.txt").string(); }},
        RefusedCase{"nul", [](auto&) { return fixed("/Lumora/Math_01/q01.lcm%00"); }},
        RefusedCase{"nul_before_suffix", [](auto&) { return fixed("/Lumora/Math_01/q01.lcm%00.txt"); }},
        RefusedCase{"link_to_a_file_outside", [](auto&) { return fixed("/Lumora/Math_01/escape.lcm"); }},
        RefusedCase{"through_a_linked_folder_outside", [](auto&) { return fixed("/Lumora/outside_link/secret.txt"); }},
        RefusedCase{"link_into_a_folder_named_like_the_root", [](auto&) { return fixed("/Lumora/Math_01/sibling.lcm"); }},
        // nginx follows no link below the root, not even one that stays inside.
        RefusedCase{"link_inside_the_tree", [](auto&) { return fixed("/Lumora/Math_01/alias.lcm"); }},
        RefusedCase{"fifo", [](auto&) { return fixed("/Lumora/Math_01/pipe.lcm"); }},
        // Only Lumora/<folder>/<file> is content, and no name in it begins with a dot.
        RefusedCase{"dot_folder_at_the_root", [](auto&) { return fixed("/.git/config"); }},
        RefusedCase{"dot_file", [](auto&) { return fixed("/Lumora/Math_01/.hidden"); }},
        RefusedCase{"encoded_dot_file", [](auto&) { return fixed("/Lumora/Math_01/%2ehidden"); }},
        RefusedCase{"dot_server_folder", [](auto&) { return fixed("/Lumora/.cache/q01.lcm"); }},
        RefusedCase{"file_at_the_root", [](auto&) { return fixed("/top.lcm"); }},
        RefusedCase{"file_in_lumora_itself", [](auto&) { return fixed("/Lumora/loose.lcm"); }},
        RefusedCase{"folder_below_a_server_folder", [](auto&) { return fixed("/Lumora/Math_01/deeper/q01.lcm"); }},
        RefusedCase{"other_top_folder", [](auto&) { return fixed("/Other/Math_01/q01.lcm"); }}),
    caseName<RefusedCase>);

struct MethodCase {
  const char* name;
  // Each method is a different call of the client, with or without a body, so a case holds the
  // whole call.
  std::function<httplib::Result(httplib::SSLClient&, const std::string&)> send;
  int status;  // 413 for a request with a body, which is not read
};

class OtherMethod : public ServedTree, public ::testing::WithParamInterface<MethodCase> {};

// The file exists and a GET of it works, as the second request shows, so the refusal can only come
// from the method.
TEST_P(OtherMethod, IsRefusedEvenForAFile) {
  auto c = client();
  auto res = GetParam().send(*c, "/Lumora/Math_01/q01.lcm");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->status, GetParam().status);
  // The server stays up for the next request.
  auto again = client()->Get("/Lumora/Math_01/q01.lcm");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200);
}

// One byte of body is enough for 413. The same method without a body gets 405, as the two POST
// cases show.
INSTANTIATE_TEST_SUITE_P(
    Methods, OtherMethod,
    ::testing::Values(
        MethodCase{"post", [](auto& c, auto& p) { return c.Post(p, "x", "text/plain"); }, 413},
        MethodCase{"put", [](auto& c, auto& p) { return c.Put(p, "x", "text/plain"); }, 413},
        MethodCase{"patch", [](auto& c, auto& p) { return c.Patch(p, "x", "text/plain"); }, 413},
        MethodCase{"post_without_a_body", [](auto& c, auto& p) { return c.Post(p); }, 405},
        MethodCase{"delete", [](auto& c, auto& p) { return c.Delete(p); }, 405},
        MethodCase{"options", [](auto& c, auto& p) { return c.Options(p); }, 405}),
    caseName<MethodCase>);

// --- the probe port

TEST_F(ServedTree, ProbePortAnswersAnyGetOverPlainHttp) {
  // A client without TLS, since this port speaks plain HTTP.
  httplib::Client probe("127.0.0.1", server->probePort());
  // Neither the path nor the query matters: the answer is 204, which carries no body.
  for (const char* path : {"/probe", "/", "/anything/else?x=1"}) {
    SCOPED_TRACE(path);
    auto res = probe.Get(path);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 204);
    EXPECT_EQ(res->body, "");
  }
  auto head = probe.Head("/probe");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 204);
  // The options asked for port 0, so the address has to be built from the port really bound.
  EXPECT_EQ(server->probeUrl(), "http://127.0.0.1:" + std::to_string(server->probePort()) + "/probe");
}

TEST_F(ServedTree, ProbePortDoesNotServeTheTree) {
  httplib::Client probe("127.0.0.1", server->probePort());
  // This path names a real file on the HTTPS port. Here it gets the same empty answer as any
  // other.
  auto res = probe.Get("/Lumora/Math_01/q01.lcm");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  EXPECT_EQ(res->body, "");
}

// --- certificates

TEST_F(ServedTree, WrittenCaFileIsTheCaMadeAtStartAndNothingElse) {
  EXPECT_EQ(readText(caFile()), server->caCertificatePem());
  // The file is equal to this text and the text opens with a certificate's header, so no key
  // stands before it.
  EXPECT_EQ(server->caCertificatePem().rfind("-----BEGIN CERTIFICATE-----", 0), 0u);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(caFile().parent_path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"ca.pem"}) << "a temporary file left beside the CA file";
}

TEST_F(ServedTree, LinksPlantedAtTheCaFileAndOldTemporaryNamesRedirectNothing) {
  writeText(outside() / "precious", "keep me");
  // The second server gets a CA path of its own, where the links can be planted before it starts.
  ServeOptions o = options();
  o.caOut = dir.path() / "planted" / "ca.pem";
  std::filesystem::create_directories(o.caOut.parent_path());
  std::filesystem::create_symlink(outside() / "precious", o.caOut);
  // The server runs in this process, so these names carry its pid. Several numbers are taken
  // because earlier writes in the same process may have used up the first ones.
  for (int n = 0; n < 8; ++n)
    std::filesystem::create_symlink(outside() / "precious",
                                    o.caOut.string() + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(n));
  ContentServer other(o);
  other.start();
  EXPECT_EQ(readText(outside() / "precious"), "keep me");
  EXPECT_EQ(readText(o.caOut), other.caCertificatePem());
  // symlink_status() looks at the name itself. A check that follows links would also accept a link
  // to a regular file.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(o.caOut)));
}

TEST_F(ServedTree, ClientWithoutTheCaFailsTheHandshake) {
  auto res = client("")->Get("/Lumora/Math_01/q01.lcm");
  ASSERT_FALSE(res);
  // The kind of error matters: a server that could not be reached would give an empty result too.
  EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
}

TEST_F(ServedTree, ClientTrustingAnotherCaFailsTheHandshake) {
  // A proper CA that signed nothing here. The client has a valid file to trust, so what fails is
  // the match with the server's certificate.
  auto other = serve::makeTestCa("another CA");
  writeText(dir.path() / "other.pem", other.certificatePem);
  auto res = client((dir.path() / "other.pem").string())->Get("/Lumora/Math_01/q01.lcm");
  ASSERT_FALSE(res);
  EXPECT_EQ(res.error(), httplib::Error::SSLServerVerification);
}

TEST_F(ServedTree, ServesWithAGivenCertificate) {
  auto certs = serve::makeTestCertificates();
  writeText(dir.path() / "given" / "cert.pem", certs.server.certificatePem);
  writeText(dir.path() / "given" / "key.pem", certs.server.privateKeyPem);
  writeText(dir.path() / "given" / "ca.pem", certs.ca.certificatePem);
  ServeOptions o = options();
  // Has to be emptied: a CA file to write and a given certificate are refused together, as a case
  // of FailedStart shows.
  o.caOut.clear();
  o.certFile = dir.path() / "given" / "cert.pem";
  o.keyFile = dir.path() / "given" / "key.pem";
  ContentServer given(o);
  given.start();
  // With a given certificate the server makes no CA, so there is none to hand out and the client
  // must be given the CA file directly.
  EXPECT_TRUE(given.caCertificatePem().empty());

  // client() connects to the fixture's server, so this one needs a client built on its own port.
  httplib::SSLClient c("127.0.0.1", given.httpsPort());
  c.set_ca_cert_path((dir.path() / "given" / "ca.pem").c_str());
  c.enable_server_certificate_verification(true);
  auto res = c.Get("/Lumora/Math_01/q01.lcm");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_TRUE(res->body == file("/Lumora/Math_01/q01.lcm").bytes);
}

// --- starting and stopping

TEST_F(ServedTree, ReadyLineNamesTheBoundPorts) {
  // The ports asked for were 0, so the line must carry the numbers the system gave, or nobody
  // could connect by it.
  EXPECT_EQ(server->readyLine(), "lumora-serve: https://127.0.0.1:" + std::to_string(server->httpsPort()) +
                                     " (probe http://127.0.0.1:" + std::to_string(server->probePort()) + "/probe)");
  EXPECT_GT(server->httpsPort(), 0);
  EXPECT_GT(server->probePort(), 0);
}

// nginx and its workers, as children of this process.
std::vector<pid_t> nginxOf(const ContentServer& s) { return serve_test::nginxOf(::getpid(), s.privateFolder().string()); }

TEST_F(ServedTree, ServesATreeWhosePathNginxCouldNotHoldAsItStands) {
  // Spaces, semicolons, dollar signs, braces, quotes and "#" all have a meaning in an nginx
  // configuration, so this path written there plainly would be read as something else.
  auto odd = dir.path() / "a b;$x {c}\"#";
  writeTree(odd, files);
  ServeOptions o = options();
  o.root = odd;
  o.caOut = dir.path() / "odd" / "ca.pem";
  ContentServer other(o);
  other.start();
  httplib::SSLClient c("127.0.0.1", other.httpsPort());
  c.set_ca_cert_path(o.caOut.c_str());
  c.enable_server_certificate_verification(true);
  auto res = c.Get(files.front().urlPath);
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_TRUE(res->body == files.front().bytes);
}

TEST_F(ServedTree, StopClosesBothPortsAndLeavesNoNginxNorItsFolder) {
  // Ports, folder and process numbers are noted while the server runs, as they are needed to check
  // what is left after stop().
  int https = server->httpsPort(), probePort = server->probePort();
  const auto folder = server->privateFolder();
  auto processes = nginxOf(*server);
  ASSERT_GE(processes.size(), 2u) << "a master and its workers";
  // Full rights for the owner and none for others, since the server's private key lies in this
  // folder.
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  auto kept = client();
  kept->set_keep_alive(true);
  ASSERT_TRUE(kept->Get("/Lumora/Math_01/q01.lcm"));  // an idle kept-alive connection does not hold stop up
  server->stop();
  // A second stop() must do no harm, and neither call may count as a failure of the server.
  server->stop();
  EXPECT_FALSE(server->failed());
  httplib::SSLClient c("127.0.0.1", https);
  // With verification off, a failed request means that nobody answers and not that the certificate
  // was turned down.
  c.enable_server_certificate_verification(false);
  EXPECT_FALSE(c.Get("/Lumora/Math_01/q01.lcm"));
  httplib::Client p("127.0.0.1", probePort);
  EXPECT_FALSE(p.Get("/probe"));
  for (pid_t pid : processes) EXPECT_FALSE(isRunning(pid)) << commandLine(pid);
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// A forked copy of this process that ends through its destructors, having
// stopped the server or not, leaves the parent's server serving and its
// private folder whole.
TEST_F(ServedTree, AForkedCopyLeavesTheParentsServerAndFolderAlone) {
  const auto folder = server->privateFolder();
  // The whole listing is compared after each child, so a single file removed by the copy would
  // show.
  const auto inFolder = namesIn(folder);
  // Makes sure that there is something to lose: two listings of an empty folder would be equal as
  // well.
  for (const char* name : {"nginx.pid", "server.key", "nginx.conf", "owner.pid"})
    ASSERT_NE(std::find(inFolder.begin(), inFolder.end(), name), inFolder.end()) << name;
  for (const bool stopsFirst : {false, true}) {
    const pid_t child = ::fork();
    if (child == 0) {
      // The child holds a copy of the server object with the same process numbers and folder name.
      // Neither stop() nor the destructor may act on them there. Leaving by _exit() then skips the
      // test's own cleanup, which would remove the parent's tree.
      if (stopsFirst) server->stop();
      server.reset();
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(namesIn(folder), inFolder) << (stopsFirst ? "stopped, then ended" : "ended");
    EXPECT_FALSE(server->failed());
    // Fetched anew, because only an answer shows that nginx still serves.
    EXPECT_EQ(getUnverified(server->httpsPort(), files.front().urlPath).status, 200);
  }
}

TEST_F(ServedTree, NginxEndingOnItsOwnIsAFailure) {
  // The first process listed is the master; the signal goes to it and not to a worker.
  auto processes = nginxOf(*server);
  ASSERT_FALSE(processes.empty());
  EXPECT_FALSE(server->failed());
  ::kill(processes.front(), SIGTERM);
  // Looks every 10 ms for at most about 10 s, so a quick end is seen quickly and a missing one
  // fails the test. SIGTERM lets nginx end in good order, yet that is a failure too when stop()
  // did not ask for it.
  for (int i = 0; i < 1000 && !server->failed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(server->failed());
}

// A master that is gone keeps its number (as a zombie) until stop() has
// killed what is left of its group: no other process can have taken it.
TEST_F(ServedTree, StopKillsTheWorkersOfAKilledMasterBeforeItsNumberIsFreed) {
  auto processes = nginxOf(*server);
  ASSERT_GE(processes.size(), 2u) << "a master and its workers";
  const pid_t master = processes.front();
  ::kill(master, SIGKILL);
  // SIGKILL gives the master no chance to end its workers, so they outlive it and are left for
  // stop() to deal with.
  for (int i = 0; i < 1000 && !server->failed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(server->failed());
  // failed() has already noticed the end here but must not reap the master, since that would free
  // its number too early.
  EXPECT_TRUE(isZombie(master)) << "the master was reaped before stop()";
  server->stop();
  // Neither running nor a zombie: stop() has to collect the master's status besides killing the
  // group.
  EXPECT_FALSE(isRunning(master) || isZombie(master)) << "the master was not reaped";
  // The workers, no longer ours, are reaped by whoever adopted them.
  for (int i = 0; i < 1000 && std::any_of(processes.begin(), processes.end(), isRunning); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  for (pid_t pid : processes) EXPECT_FALSE(isRunning(pid)) << pid << " " << commandLine(pid);
}

// A program that stands in for nginx and says why it fails on its stderr alone.
std::filesystem::path saysOnStderr(const std::filesystem::path& dir) {
  // A shell script that writes one line to stderr and exits with 1, so the text can reach the
  // error message only if its stderr was passed on properly.
  const auto program = dir / "nginx-on-stderr";
  writeText(program, "#!/bin/sh\necho 'nginx: [emerg] said on stderr' >&2\nexit 1\n");
  // A newly written file is not executable, and without that right the script could not be run at
  // all.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

// The parameter lists the descriptors to close before the server starts.
class ClosedStdio : public ServedTree, public ::testing::WithParamInterface<std::vector<int>> {};

// Started with some of our stdin, stdout and stderr closed, the files opened
// for nginx's take those numbers: nginx must still get all three.
TEST_P(ClosedStdio, NginxStillSaysWhyItFailed) {
  ServeOptions o = options();
  o.caOut.clear();
  o.nginxProgram = saysOnStderr(dir.path()).string();
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  // Above the numbers the child closes.
  const int report = ::fcntl(pipeFds[1], F_DUPFD_CLOEXEC, 10);
  ::close(pipeFds[1]);
  // The descriptors are closed in a child, so the test program keeps its own input and output.
  pid_t child = ::fork();
  if (child == 0) {
    for (int fd : GetParam()) ::close(fd);
    // Sent if start() does not throw. It lacks the expected words, so a start that succeeds fails
    // the test.
    std::string said = "started";
    try {
      ContentServer s(o);
      s.start();
    } catch (const std::exception& e) {
      said = e.what();
    }
    // The result goes through the pipe because the child's stdout and stderr may be closed.
    ssize_t written = ::write(report, said.data(), said.size());
    ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  ::close(report);
  std::string said;
  char buf[4096];
  // Reads until end of file, which comes only when no write end is open any more. That is why the
  // parent has closed both of its own.
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_NE(said.find("said on stderr"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Fds, ClosedStdio,
                         ::testing::Values(std::vector<int>{0}, std::vector<int>{2}, std::vector<int>{0, 2},
                                           std::vector<int>{1, 2}, std::vector<int>{0, 1, 2}),
                         [](const auto& p) {
                           // The list 0 and 2 gives "closed_0_2", so a failing test tells which
                           // descriptors were closed.
                           std::string name = "closed";
                           for (int fd : p.param) name += "_" + std::to_string(fd);
                           return name;
                         });

// A run's folder is a leftover only when no run holds its lock, whatever its
// owner file says: a run in another pid namespace names a pid not seen here.
TEST_F(ServedTree, OnlyFoldersNoRunHoldsAreRemovedAsLeftovers) {
  // The folders must lie where the server makes its own, or they would not be looked at.
  const auto base = std::filesystem::temp_directory_path();
  auto makeFolder = [&](const char* tag, bool ownerFile) {
    // mkdtemp() replaces the six X in place, so afterwards pattern holds the name of the folder
    // that was made.
    std::string pattern = (base / (std::string("lumora-serve-") + tag + "XXXXXX")).string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    // held and gone get the same owner file, so the lock alone tells them apart. starting has no
    // such file, like a run that has made its folder but not yet written it.
    if (ownerFile) std::ofstream(std::filesystem::path(pattern) / "owner.pid") << "4194000\n";
    return std::filesystem::path(pattern);
  };
  const auto held = makeFolder("held", true);
  const auto gone = makeFolder("gone", true);
  const auto starting = makeFolder("starting", false);
  // The lock is on the folder itself and lasts while this descriptor is open. flock() ties it to
  // the opening and not to the process, so the server started below is kept out although it runs
  // in the same process.
  int lock = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(::flock(lock, LOCK_EX), 0);

  // Bringing up another server is what clears leftovers; nothing else is called for it.
  ContentServer next(options());
  next.start();
  EXPECT_TRUE(std::filesystem::exists(held / "owner.pid")) << "a live run's folder was removed";
  EXPECT_TRUE(std::filesystem::exists(starting)) << "a folder without an owner yet was removed";
  EXPECT_FALSE(std::filesystem::exists(gone));
  // The fixture's server runs in this process as well, and its folder has to survive like any
  // other live one.
  EXPECT_TRUE(std::filesystem::exists(server->privateFolder() / "nginx.pid")) << "the running server's folder";

  ::close(lock);
  // These two lie in the system's temporary folder and not in the test's own, so they are removed
  // by hand. gone was cleared by the server.
  std::filesystem::remove_all(held);
  std::filesystem::remove_all(starting);
}

struct StartFailure {
  const char* name;
  // Spoils options that would otherwise work. It gets the fixture too, for its paths and for the
  // ports already in use.
  std::function<void(ServeOptions&, const ServedTree&)> change;
  // A piece of the expected message, which may stand anywhere in it.
  const char* says;
};

class FailedStart : public ServedTree, public ::testing::WithParamInterface<StartFailure> {};

// TMPDIR set for as long as it lives, then as it was.
class TmpdirSetTo {
 public:
  explicit TmpdirSetTo(const std::filesystem::path& folder) {
    // Copied into a string before setenv() is called, since the pointer from getenv() need not
    // stay valid after a change.
    const char* now = std::getenv("TMPDIR");
    if (now) was_ = now;
    ::setenv("TMPDIR", folder.c_str(), 1);
  }
  ~TmpdirSetTo() {
    if (was_) {
      ::setenv("TMPDIR", was_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  // A copy would put the variable back a second time, perhaps while another folder is meant to be
  // set.
  TmpdirSetTo(const TmpdirSetTo&) = delete;
  TmpdirSetTo& operator=(const TmpdirSetTo&) = delete;

 private:
  // Empty when TMPDIR was not set, which is not the same as set to an empty text: in the first
  // case it is removed again.
  std::optional<std::string> was_;
};

// A start that fails says why, leaves no port listening, no descriptor open
// and no private folder, writes no CA file, and is not tried again.
TEST_P(FailedStart, SaysWhyAndLeavesNothingBehind) {
  ServeOptions o = options();
  // Set before the case's change, so that a case can clear it or give another path.
  o.caOut = dir.path() / "failed" / "ca.pem";
  GetParam().change(o, *this);
  // A temporary folder of this test's alone: others make and remove theirs
  // in the system's meanwhile.
  const auto temp = dir.path() / "temp";
  std::filesystem::create_directories(temp);
  // Set only for the server under test. The fixture's server is already running and has its folder
  // elsewhere, so temp should end up empty.
  const TmpdirSetTo tmpdir(temp);
  // Lists the open descriptors of this process. The same listing after the failure must match, so
  // one left open shows up.
  const auto descriptors = namesIn("/proc/self/fd");
  ContentServer s(o);
  try {
    s.start();
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
  EXPECT_EQ(namesIn("/proc/self/fd"), descriptors) << "a descriptor was left open";
  EXPECT_EQ(namesIn(temp), std::vector<std::string>{}) << "a private folder was left";
  // A second start is a mistake of the caller and so a logic_error, whatever made the first one
  // fail.
  EXPECT_THROW(s.start(), std::logic_error);
  EXPECT_EQ(namesIn("/proc/self/fd"), descriptors) << "a second start left a descriptor open";
  EXPECT_FALSE(std::filesystem::exists(o.caOut));
  // The port is 0 if the start failed before binding it. With https_port_in_use it is the
  // fixture's port, where that server rightly answers, so both are left out.
  if (s.httpsPort() > 0 && s.httpsPort() != server->httpsPort()) {
    httplib::SSLClient c("127.0.0.1", s.httpsPort());
    c.enable_server_certificate_verification(false);
    EXPECT_FALSE(c.Get("/")) << "the HTTPS port was left listening";
  }
}

// Both certificate sets are sound. For a mismatch the key comes from the second one, so each file
// can be read and only the pairing is wrong.
void givenPair(ServeOptions& o, const ServedTree& s, bool matchingKey) {
  auto certs = serve::makeTestCertificates();
  auto other = serve::makeTestCertificates();
  writeText(s.dir.path() / "pair" / "cert.pem", certs.server.certificatePem);
  writeText(s.dir.path() / "pair" / "key.pem", (matchingKey ? certs : other).server.privateKeyPem);
  // A CA file asked for beside a given certificate is an error of its own and would hide the one a
  // case is after.
  o.caOut.clear();
  o.certFile = s.dir.path() / "pair" / "cert.pem";
  o.keyFile = s.dir.path() / "pair" / "key.pem";
}

// Each case changes as little as it can, so the message shows which check stopped the start. With
// same_port_twice HTTPS gets the port and the probe is the one that fails. /bin/false can be run
// but ends at once with an error, unlike the missing program of the case before.
INSTANTIATE_TEST_SUITE_P(
    Options, FailedStart,
    ::testing::Values(
        StartFailure{"missing_root", [](auto& o, auto& s) { o.root = s.dir.path() / "nowhere"; }, "is not a folder"},
        StartFailure{"root_is_a_file", [](auto& o, auto& s) { o.root = s.outside() / "secret.txt"; }, "is not a folder"},
        StartFailure{"https_port_in_use", [](auto& o, auto& s) { o.httpsPort = s.server->httpsPort(); }, "cannot listen for HTTPS"},
        StartFailure{"probe_port_in_use", [](auto& o, auto& s) { o.probePort = s.server->probePort(); }, "cannot listen for probe"},
        StartFailure{"address_not_of_this_machine", [](auto& o, auto&) { o.bind = "192.0.2.1"; }, "cannot listen"},
        StartFailure{"address_not_numeric", [](auto& o, auto&) { o.bind = "localhost;"; }, "not a numeric address"},
        StartFailure{"same_port_twice", [](auto& o, auto&) { o.httpsPort = o.probePort = freeLoopbackPort(); }, "cannot listen for probe"},
        StartFailure{"nginx_missing", [](auto& o, auto& s) { o.nginxProgram = (s.dir.path() / "no-nginx").string(); },
                     "cannot run nginx"},
        StartFailure{"nginx_refusing_to_start", [](auto& o, auto&) { o.nginxProgram = "/bin/false"; }, "nginx did not start"},
        StartFailure{"certificate_without_key", [](auto& o, auto& s) {
                       givenPair(o, s, true);
                       // Cleared after a matching pair was set, so the missing key is the only
                       // thing wrong.
                       o.keyFile.clear();
                     }, "go together"},
        StartFailure{"key_of_another_certificate", [](auto& o, auto& s) { givenPair(o, s, false); }, "does not match"},
        StartFailure{"certificate_file_missing", [](auto& o, auto& s) {
                       givenPair(o, s, true);
                       o.certFile = s.dir.path() / "pair" / "none.pem";
                     }, "cannot read the certificate"},
        StartFailure{"certificate_file_not_pem", [](auto& o, auto& s) {
                       givenPair(o, s, true);
                       // This file exists and can be read but holds plain text, which sets the
                       // case apart from the missing file above.
                       o.certFile = s.outside() / "secret.txt";
                     }, "no PEM certificate"},
        StartFailure{"ca_out_with_a_given_certificate", [](auto& o, auto& s) {
                       givenPair(o, s, true);
                       // Has to follow givenPair(), which clears the CA path.
                       o.caOut = s.dir.path() / "failed" / "ca.pem";
                     }, "--ca-out"}),
    caseName<StartFailure>);

}  // namespace
}  // namespace lumora::serve_test
