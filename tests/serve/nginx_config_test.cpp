// The nginx configuration from its one template: the site a school starts
// from (docs/nginx-lumora.conf) is that template, and values that nginx would
// read as more than one word never reach it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "content_tree.h"
#include "lumora-serve/nginx_config.h"
#include "test_support.h"

namespace lumora::serve_test {
namespace {

using serve::SiteValues;

// Baseline values that nginxSite() accepts, each a single word. The template test compares them
// with the file in docs, so a change here changes what that file must hold; the other tests start
// from a copy and spoil one field.
SiteValues schoolSite() {
  SiteValues s;
  s.httpsListen = "443";
  s.probeListen = "80";
  s.serverName = "school.example";
  s.root = "/srv/lumora";
  s.certificate = "/etc/ssl/certs/school.example.pem";
  s.certificateKey = "/etc/ssl/private/school.example.key";
  s.clientTime = "10s";
  return s;
}

TEST(NginxSite, TheSchoolsFileIsTheTemplateLumoraServeRuns) {
  const auto docs = std::filesystem::path(LUMORA_SOURCE_DIR) / "docs" / "nginx-lumora.conf";
  const std::string expected = serve::nginxSite(schoolSite());
  // The whole text is compared, so a difference in spacing fails too. The docs file is only read:
  // the expected text goes to the test output folder, for a person to copy over.
  if (readText(docs) != expected) {
    const auto made = std::filesystem::path(LUMORA_TEST_OUT_DIR) / "nginx-lumora.conf";
    writeText(made, expected);
    FAIL() << docs << " is not what the template gives; copy " << made << " over it";
  }
}

TEST(NginxSite, ValuesThatAreNotOneWordAreRefused) {
  struct Case {
    const char* name;
    // A pointer to member lets each row name the field it spoils, so one loop covers different
    // fields.
    std::string SiteValues::*field;
    std::string value;
  };
  const Case cases[] = {
      {"space", &SiteValues::root, "/srv/a b"},
      {"semicolon", &SiteValues::root, "/srv/a;autoindex on"},
      {"variable", &SiteValues::root, "/srv/$host"},
      {"block", &SiteValues::certificate, "/etc/}"},
      {"quote", &SiteValues::certificateKey, "/etc/\"x"},
      {"comment", &SiteValues::serverName, "a#b"},
      {"newline", &SiteValues::httpsListen, "443\nroot /"},
      {"empty", &SiteValues::probeListen, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps the other fields valid, so a throw can come only from the
    // value under test.
    SiteValues s = schoolSite();
    s.*c.field = c.value;
    EXPECT_THROW(serve::nginxSite(s), std::runtime_error);
  }
}

TEST(NginxConfig, WrapsTheSiteWithThePrivateFolderAndTheWorkersUser) {
  serve::PrefixValues p;
  p.folder = "/tmp/lumora-serve-abc";
  p.user = "pupil staff";
  const std::string c = serve::nginxConfig(p, schoolSite());
  // The lines are matched with their semicolon and newline, so a value with something added after
  // it fails. The user here is two words, which a site value may not be.
  for (const char* line : {"user pupil staff;\n", "daemon off;\n", "pid /tmp/lumora-serve-abc/nginx.pid;\n",
                           "error_log /tmp/lumora-serve-abc/error.log warn;\n",
                           "client_body_temp_path /tmp/lumora-serve-abc/body;\n"})
    EXPECT_NE(c.find(line), std::string::npos) << line;
  EXPECT_NE(c.find(serve::nginxSite(schoolSite())), std::string::npos);
  p.user.clear();
  EXPECT_EQ(serve::nginxConfig(p, schoolSite()).find("\nuser "), std::string::npos);
  // Two words alone were accepted above, so it is the semicolon that must cause this refusal.
  p.user = "a;b c";
  EXPECT_THROW(serve::nginxConfig(p, schoolSite()), std::runtime_error);
}

}  // namespace
}  // namespace lumora::serve_test
