// The app's own HTTPS client (UrlLoader) against content servers on loopback:
// Debian's nginx, a server we did not write, and lumora-serve, both with a
// certificate signed by a CA made for the test and trusted through the
// CaFile setting.
#include <gtest/gtest.h>

#include "load_recorder.h"

#include <memory>
#include <string>
#include <vector>

#include "content_tree.h"
#include "lumora-serve/content_server.h"
#include "lumora-serve/test_certificate.h"
#include "nginx_server.h"
#include "platform/net/net_settings.h"
#include "platform/net/url_loader.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

enum class ServerKind { Nginx, LumoraServe };

using Delivery = testing::LoadRecorder;

// Runs the same tests against both servers, so what is expected of the client may not depend on
// which one answers. SetUp leaves one server running, its address in base, and the client trusting
// the CA that signed its certificate; the other server pointer stays null.
class LoopbackContent : public ::testing::TestWithParam<ServerKind> {
 protected:
  void SetUp() override {
    // The skip returns from SetUp and the test body is not run, so a machine without nginx still
    // tests lumora-serve.
    if (GetParam() == ServerKind::Nginx && !NginxServer::available()) {
      GTEST_SKIP() << NginxProgram << " is not installed (Debian package nginx-light)";
    }
    // The client is given only the CA's certificate, while the server gets its own certificate and
    // key. A load therefore succeeds by checking the signature, not by knowing the server's
    // certificate beforehand.
    auto certs = serve::makeTestCertificates();
    writeText(caFile(), certs.ca.certificatePem);
    writeText(dir.path() / "tls" / "server.pem", certs.server.certificatePem);
    writeText(dir.path() / "tls" / "server.key", certs.server.privateKeyPem);
    files = sampleFiles();
    writeTree(dir.path() / "content", files);

    if (GetParam() == ServerKind::Nginx) {
      nginx = std::make_unique<NginxServer>(dir.path() / "nginx", dir.path() / "content",
                                            dir.path() / "tls" / "server.pem", dir.path() / "tls" / "server.key");
      base = nginx->baseUrl();
    } else {
      serve::ServeOptions o;
      o.root = dir.path() / "content";
      // Port 0 leaves the choice of a free port to the system, so baseUrl() is read after start().
      o.httpsPort = 0;
      o.probePort = 0;
      o.certFile = dir.path() / "tls" / "server.pem";
      o.keyFile = dir.path() / "tls" / "server.key";
      serve = std::make_unique<serve::ContentServer>(o);
      serve->start();
      base = serve->baseUrl();
    }
    t->setSetting(settings::CaFile, caFile().string());
  }

  std::filesystem::path caFile() const { return dir.path() / "tls" / "ca.pem"; }
  void settle() { ASSERT_TRUE(t->settle(60000)); }

  // Declared so that the servers outlive the client and its open connections.
  testing::TempDir dir;
  std::vector<TreeFile> files;
  std::unique_ptr<NginxServer> nginx;
  std::unique_ptr<serve::ContentServer> serve;
  std::string base;
  testing::TestRuntime t;
  Scope owner;
};

TEST_P(LoopbackContent, EveryFileFetchedAtOnceArrivesWhole) {
  std::vector<std::unique_ptr<UrlLoader>> loaders;
  // The recorders are all made before the first is attached, so the vector never grows and moves
  // one that a loader may be reporting to.
  std::vector<Delivery> got(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The loaders are kept until the test ends and settle() comes after the last load(), so the
    // requests overlap instead of running one by one.
    loaders.push_back(std::make_unique<UrlLoader>(owner));
    got[i].attach(*loaders[i]);
    loaders[i]->load(base + files[i].urlPath);
  }
  settle();
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].urlPath);
    const auto& d = got[i];
    const std::string& expected = files[i].bytes;
    ASSERT_EQ(d.completes, 1);
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the bytes of both
    // bodies.
    EXPECT_TRUE(d.body == Bytes(expected.begin(), expected.end()))
        << "body of " << d.body.size() << " bytes, expected " << expected.size();
    // Reports only go up, all with the length the server announced, the last
    // one the whole file, none after the completion.
    ASSERT_FALSE(d.progress.empty());
    EXPECT_FALSE(d.progressAfterComplete);
    // For a file of 1000 bytes, reports of 400, 400 and 1000 pass, since equal neighbours are
    // allowed; 400 followed by 300 fails, and so does a last report of 900.
    for (std::size_t k = 0; k < d.progress.size(); ++k) {
      EXPECT_EQ(d.progress[k].total, expected.size()) << "report " << k;
      EXPECT_LE(d.progress[k].loaded, expected.size()) << "report " << k;
      if (k > 0) {
        EXPECT_GE(d.progress[k].loaded, d.progress[k - 1].loaded) << "report " << k;
      }
    }
    EXPECT_EQ(d.progress.back().loaded, expected.size());
  }
  EXPECT_TRUE(t.diags.empty());
}

TEST_P(LoopbackContent, MissingFileIsNotDelivered) {
  UrlLoader loader(owner);
  Delivery d;
  d.attach(loader);
  std::string url = base + "/Lumora/Math_01/q99.lcm";
  loader.load(url);
  settle();
  EXPECT_EQ(d.completes, 0);
  // Fatal, because the next lines read the first entry. The one diagnostic must carry both the
  // full address and the status.
  ASSERT_EQ(t.diags.size(), 1u);
  EXPECT_NE(t.diags[0].find(url), std::string::npos) << t.diags[0];
  EXPECT_NE(t.diags[0].find("404"), std::string::npos) << t.diags[0];
}

TEST_P(LoopbackContent, WithoutTheCaNothingIsFetched) {
  // Replaces the CA file SetUp named, before the loader exists. The file asked for is one the
  // server does have, so the failure has to come from the certificate; unlike for a missing file,
  // not even a progress report may arrive.
  t->setSetting(settings::CaFile, "");
  UrlLoader loader(owner);
  Delivery d;
  d.attach(loader);
  loader.load(base + files.front().urlPath);
  settle();
  EXPECT_EQ(d.completes, 0);
  EXPECT_TRUE(d.progress.empty());
  EXPECT_EQ(t.diags.size(), 1u);
}

// The names become part of the test names, where googletest allows letters, digits and underscores
// but no hyphen.
INSTANTIATE_TEST_SUITE_P(Servers, LoopbackContent, ::testing::Values(ServerKind::Nginx, ServerKind::LumoraServe),
                         [](const auto& p) { return std::string(p.param == ServerKind::Nginx ? "nginx" : "lumora_serve"); });

}  // namespace
}  // namespace lumora::serve_test
