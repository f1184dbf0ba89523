// UrlLoader and HttpClient against real servers on 127.0.0.1.
#include <gtest/gtest.h>

#include "load_recorder.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/http_client.h"
#include "platform/net/net_settings.h"
#include "platform/net/url_loader.h"
#include "test_ca.h"
#include "test_servers.h"
#include "test_support.h"

namespace lumora {
namespace {

using testing::Identity;
using testing::LoopbackHttpServer;
using testing::testBody;
using testing::TestCa;

// Runs loads end to end and checks what reaches the listener, what goes to the diagnostics, and
// what the client still holds afterwards. A test attaches a recorder to a loader before load(),
// since nothing may be reported inside that call, then settles the runtime and reads the recorder
// and t.diags. Parameterised suites share one body for each kind of outcome: delivered whole,
// failed, cut at a bound, cancelled. The fixture's runtime lives for one test, so loops over
// several cases clear t.diags on each turn to count only their own lines.
Bytes asBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Supplies the suffix of each parameterised test's name. GoogleTest wants these unique within a
// suite and made of letters, digits and underscores, so the name fields of such cases hold no
// spaces, unlike names used only in SCOPED_TRACE.
template <class Case>
std::string caseName(const ::testing::TestParamInfo<Case>& p) {
  return p.param.name;
}

using Recorder = testing::LoadRecorder;

// One completion with the expected body, after progress reports that only go
// up, all with the announced total, the last one equal to the final count.
void expectWhole(const Recorder& r, const std::string& expected, std::uint64_t announced) {
  // A failed ASSERT here returns from this helper alone; the calling test carries on with its next
  // line.
  ASSERT_EQ(r.completes, 1);
  // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes rather than the contents.
  EXPECT_TRUE(r.body == asBytes(expected)) << "body of " << r.body.size() << " bytes, expected " << expected.size();
  // Even an empty body has to produce a report, and back() below needs one to exist.
  ASSERT_FALSE(r.progress.empty());
  EXPECT_FALSE(r.progressAfterComplete);
  for (std::size_t i = 0; i < r.progress.size(); ++i) {
    EXPECT_EQ(r.progress[i].total, announced) << "report " << i;
    if (i > 0) {
      // Equal neighbours pass: a report may repeat the count before it, but not fall below it.
      EXPECT_GE(r.progress[i].loaded, r.progress[i - 1].loaded) << "report " << i;
    }
  }
  EXPECT_EQ(r.progress.back().loaded, expected.size());
}

// A runtime that trusts a test CA, and an HTTPS server whose certificate it signed.
// The server is declared first so that it outlives the client's open connections.
class HttpFixture : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so ca_ can issue identity_ and identity_
  // exists before server_ takes its address. Moving the declarations would break this.
  HttpFixture() : identity_(ca_.issue("IP:127.0.0.1")), server_(&identity_) {
    t->setSetting(settings::CaFile, ca_.writePem(t.dataDir() / "ca.pem").string());
  }
  HttpClient& client() { return t->extension<HttpClient>(); }
  // Fails the test if work is still pending at the time limit. The assertion leaves only this
  // helper, so the checks after a call to settle() still run.
  void settle() { ASSERT_TRUE(t->settle(20000)); }
  // Ticks until the recorder has a progress report (or a bounded number of ticks).
  void tickUntilProgress(const Recorder& r) {
    // Stops while the transfer is still under way, which settle() cannot do because it runs until
    // nothing is left. The round limit turns a transfer that never reports into a failure below
    // instead of a hang.
    for (int i = 0; i < 4000 && r.progress.empty(); ++i) {
      client().wait(5);
      t->tick();
    }
    ASSERT_FALSE(r.progress.empty()) << "no progress report came";
  }

  TestCa ca_{"lumora test CA"};
  Identity identity_;
  LoopbackHttpServer server_;
  testing::TestRuntime t;
  // Declared last and so destroyed first, while the runtime is still there.
  Scope owner;
};

// --- bodies delivered whole

struct WholeCase {
  const char* name;
  std::string path;
  std::size_t size;
  // When false, the reports are expected to carry a total of 0, which stands for an unknown
  // length.
  bool announced;            // Content-Length sent
  const char* maxBodyBytes;  // the cap setting, null for the default
};

class WholeBody : public HttpFixture, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(WholeBody, DeliversTheBodyOnceAfterOrderedProgress) {
  const auto& c = GetParam();
  // Set before load() so that the request runs under this cap.
  if (c.maxBodyBytes) t->setSetting(settings::MaxBodyBytes, c.maxBodyBytes);
  UrlLoader loader(owner);
  Recorder r;
  r.attach(loader);
  loader.load(server_.url(c.path));
  EXPECT_TRUE(r.nothing()) << "reported inside load()";
  EXPECT_TRUE(loader.busy());
  settle();
  expectWhole(r, testBody(c.size), c.announced ? c.size : 0);
  EXPECT_FALSE(loader.busy());
  EXPECT_TRUE(t.diags.empty());
}

// The two cases of 5000 bytes under a cap of 5000 pass, while 5001 fails in FailedGet below: the
// cap itself is still allowed, with or without a length.
INSTANTIATE_TEST_SUITE_P(
    Http, WholeBody,
    ::testing::Values(WholeCase{"large_with_length", "/body/3000000", 3000000, true, nullptr},
                      WholeCase{"chunked_without_length", "/chunked/200000", 200000, false, nullptr},
                      WholeCase{"empty", "/body/0", 0, true, nullptr},
                      WholeCase{"exactly_at_the_cap", "/body/5000", 5000, true, "5000"},
                      WholeCase{"chunked_exactly_at_the_cap", "/chunked/5000", 5000, false, "5000"}),
    caseName<WholeCase>);

TEST_F(HttpFixture, FiftyRequestsAtOnceEachGetTheirOwnBody) {
  constexpr int N = 50;
  std::vector<std::unique_ptr<UrlLoader>> loaders;
  // Given its full size up front, so that no recorder moves in memory after it has been attached.
  std::vector<Recorder> recs(N);
  for (int i = 0; i < N; ++i) {
    loaders.push_back(std::make_unique<UrlLoader>(owner));
    recs[i].attach(*loaders[i]);
    loaders[i]->load(server_.url("/file/" + std::to_string(i)));
  }
  // All 50 count as running straight after load(), including those that wait for one of the host's
  // connections.
  EXPECT_EQ(client().running(), static_cast<std::size_t>(N));
  settle();
  for (int i = 0; i < N; ++i) {
    SCOPED_TRACE("file " + std::to_string(i));
    // The index is also the seed, so a body handed to the wrong loader shows up as a mismatch.
    auto expected = testBody(testing::testFileSize(i), static_cast<unsigned>(i));
    expectWhole(recs[i], expected, expected.size());
  }
  EXPECT_EQ(client().running(), 0u);
}

TEST_F(HttpFixture, LoaderCanLoadAgainFromItsCompleteHandler) {
  UrlLoader loader(owner);
  std::vector<std::size_t> sizes;
  loader.addEventListener(events::Complete, ListenerKey{this, "again"}, [&](Event&) {
    sizes.push_back(loader.data().size());
    // Only the first completion starts another load; without this condition each completion would
    // start the next and the test would never settle.
    if (sizes.size() == 1) loader.load(server_.url("/body/20"));
  });
  loader.load(server_.url("/body/10"));
  settle();
  // The second size is 20 and not 30: data() holds the new body alone, not added to the first.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{10, 20}));
}

// --- failures: no completion, one diagnostic line

struct FailCase {
  const char* name;
  std::string path;          // on the HTTPS server
  const char* maxBodyBytes;  // null for the default cap
  const char* why;           // in the diagnostic
  // True where the fault shows only after some bytes have come. A bad status or a length announced
  // over the cap is known from the headers, so those cases must report nothing.
  bool progressAllowed;      // part of a good body may have been reported
};

class FailedGet : public HttpFixture, public ::testing::WithParamInterface<FailCase> {};

TEST_P(FailedGet, DeliversNoCompletionAndSaysWhy) {
  const auto& c = GetParam();
  if (c.maxBodyBytes) t->setSetting(settings::MaxBodyBytes, c.maxBodyBytes);
  UrlLoader loader(owner);
  Recorder r;
  r.attach(loader);
  std::string url = server_.url(c.path);
  loader.load(url);
  settle();
  EXPECT_EQ(r.completes, 0);
  if (!c.progressAllowed) {
    EXPECT_TRUE(r.progress.empty());
  }
  // /cut announces 10000 bytes and sends 4000, so a report of 10000 would claim bytes that never
  // came.
  for (const auto& p : r.progress) EXPECT_LT(p.loaded, 10000u);
  EXPECT_FALSE(loader.busy());
  EXPECT_EQ(client().running(), 0u);
  ASSERT_EQ(t.diags.size(), 1u);
  EXPECT_NE(t.diags[0].find(url), std::string::npos) << t.diags[0];
  EXPECT_NE(t.diags[0].find(c.why), std::string::npos) << t.diags[0];
}

// The same 5001 bytes are tried both ways: with a length the request fails before any progress,
// while chunked the excess appears only by counting, so earlier reports are allowed.
INSTANTIATE_TEST_SUITE_P(
    Http, FailedGet,
    ::testing::Values(FailCase{"not_found", "/status/404", nullptr, "HTTP status 404", false},
                      FailCase{"server_error", "/status/500", nullptr, "HTTP status 500", false},
                      FailCase{"redirect_not_followed", "/status/302", nullptr, "HTTP status 302", false},
                      FailCase{"reset_mid_body", "/cut", nullptr, "", true},
                      FailCase{"over_the_cap_with_length", "/body/5001", "5000", "cap of 5000 bytes", false},
                      FailCase{"over_the_cap_chunked", "/chunked/5001", "5000", "cap of 5000 bytes", true}),
    caseName<FailCase>);

// --- a request's own bound and the bound shared by a run

struct BoundCase {
  const char* name;
  std::string path;
  // No value means the request sets no bound of its own; 0 is a real bound that allows no bytes.
  std::optional<std::uint64_t> requestMax;  // RequestOptions::maxBodyBytes
  std::uint64_t budget;                      // the shared ByteBudget's bound
  const char* why;
};

class BoundedBody : public HttpFixture, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(BoundedBody, IsCutAtOnceFailsAndGivesItsBytesBack) {
  const auto& c = GetParam();
  // The test keeps its own reference so that it can read used() after the transfer has ended.
  auto budget = std::make_shared<ByteBudget>(c.budget);
  UrlLoader loader(owner);
  Recorder r;
  r.attach(loader);
  std::string url = server_.url(c.path);
  loader.load(url, RequestOptions{c.requestMax, budget});
  settle();  // an endless body that were not cut would never settle
  EXPECT_EQ(r.completes, 0);
  // Without a bound of its own the request is held to the budget's. value_or keeps a bound of 0 as
  // 0, so /body/1 may not report even one byte.
  for (const auto& p : r.progress) EXPECT_LE(p.loaded, c.requestMax.value_or(c.budget));
  EXPECT_EQ(budget->used(), 0u) << "a failed transfer gives its bytes back";
  ASSERT_EQ(t.diags.size(), 1u);
  EXPECT_NE(t.diags[0].find(url), std::string::npos) << t.diags[0];
  EXPECT_NE(t.diags[0].find(c.why), std::string::npos) << t.diags[0];
}

// A budget of 1 << 20 (1048576) is far above the request bound of 5000, so the request's own cap
// has to be the reason given. Only the case without a request bound can reach its budget, 100000.
INSTANTIATE_TEST_SUITE_P(
    Http, BoundedBody,
    ::testing::Values(
        BoundCase{"announcing_more_than_expected", "/body/5001", 5000, 1 << 20, "cap of 5000 bytes"},
        BoundCase{"longer_than_expected_without_length", "/chunked/5001", 5000, 1 << 20, "cap of 5000 bytes"},
        BoundCase{"endless_over_its_length", "/endless", 5000, 1 << 20, "cap of 5000 bytes"},
        BoundCase{"endless_over_the_run_bound", "/endless", std::nullopt, 100000, "bound of 100000 bytes in flight"},
        BoundCase{"expecting_nothing", "/body/1", 0, 1 << 20, "cap of 0 bytes"}),
    caseName<BoundCase>);

TEST_F(HttpFixture, BodiesWithinTheirBoundsShareTheRunBoundAndGiveItBack) {
  // The bodies add up to 20000 + 15000 + 15000 = 50000, and even their three request bounds of
  // 20000 only just fill 60000, so none may be refused whichever is counted.
  auto budget = std::make_shared<ByteBudget>(60000);
  std::vector<std::unique_ptr<UrlLoader>> loaders;
  std::vector<std::unique_ptr<Recorder>> recorders;
  // Three bodies that fit together, one announced and two without a length.
  for (const char* path : {"/body/20000", "/chunked/15000", "/chunked/15000"}) {
    loaders.push_back(std::make_unique<UrlLoader>(owner));
    recorders.push_back(std::make_unique<Recorder>());
    recorders.back()->attach(*loaders.back());
    loaders.back()->load(server_.url(path), RequestOptions{20000, budget});
  }
  settle();
  for (const auto& r : recorders) EXPECT_EQ(r->completes, 1);
  expectWhole(*recorders[0], testBody(20000), 20000);
  expectWhole(*recorders[1], testBody(15000), 0);  // no length: the count alone is shown
  // Success returns the bytes as well; otherwise a long run would use up its budget with finished
  // bodies.
  EXPECT_EQ(budget->used(), 0u);
  EXPECT_TRUE(t.diags.empty());
}

// --- bodies in a content coding, sent whatever the request asks

// Decoded whole; progress counts the bytes as they came, against the coded
// length announced, and stays at 99% or below until the body has decoded
// whole and passed its check: only then does it reach the length.
TEST_F(HttpFixture, CodedBodiesAreDecodedWithinTheirBound) {
  struct Case {
    const char* name;
    const char* coding;
    int file;
    bool boundAtItsLength;  // the request's bound is the decoded length
  };
  const Case cases[] = {
      {"gzip", "gzip", 3, false},
      {"deflate", "deflate", 4, false},
      {"gzip of bytes that do not shrink, bound at their length", "gzip", 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string plain = testBody(testing::testFileSize(c.file), static_cast<unsigned>(c.file));
    // The length the server announces is that of the coded bytes, so this and not plain.size() is
    // the total expected in the reports.
    const std::uint64_t coded = testing::codedAs(plain, c.coding).size();
    UrlLoader loader(owner);
    Recorder r;
    r.attach(loader);
    RequestOptions options;
    // The bound applies to decoded bytes. Where coding does not make the body smaller, counting
    // the coded bytes against this bound could refuse a body that fits.
    if (c.boundAtItsLength) options.maxBodyBytes = plain.size();
    loader.load(server_.url("/coded/" + std::string(c.coding) + "/" + std::to_string(c.file)), options);
    settle();
    ASSERT_EQ(r.completes, 1);
    EXPECT_TRUE(r.body == asBytes(plain)) << "body of " << r.body.size() << " bytes";
    ASSERT_FALSE(r.progress.empty());
    for (const auto& p : r.progress) EXPECT_EQ(p.total, coded);
    // Skips the last report, which alone may reach the full length. The products avoid rounding:
    // with 1000 coded bytes, 990 passes (99000 <= 99000) and 991 does not (99100).
    for (std::size_t i = 0; i + 1 < r.progress.size(); ++i)
      EXPECT_LE(r.progress[i].loaded * 100, coded * 99) << "report " << i << " before the end";
    EXPECT_EQ(r.progress.back().loaded, coded);
  }
  EXPECT_EQ(server_.requestsNamingCodings(), 0) << "the request names no coding";
  EXPECT_TRUE(t.diags.empty()) << t.diags.front();
}

TEST_F(HttpFixture, CodedBodiesPastTheirBoundOrInAnUnknownCodingFail) {
  const std::size_t file3 = testing::testFileSize(3);
  struct Case {
    const char* name;
    std::string path;
    std::optional<std::uint64_t> requestMax;
    std::string why;
  };
  // The raw- paths send plain bytes under a coding's name, so the failure comes from the header or
  // the decoder, not from the size. The badcrc- paths decode to the right bytes and fail only at
  // the closing check.
  const Case cases[] = {
      // About 10 KB coded, far within the bound; ten million bytes decoded.
      {"ten million zeros, coded in a tenth of the bound", "/zeros/10000000", 100000, "cap of 100000 bytes"},
      {"one byte past the bound once decoded", "/coded/gzip/3", file3 - 1, "cap of " + std::to_string(file3 - 1)},
      {"a coding the client cannot decode", "/coded/raw-compress/3", std::nullopt, "\"compress\""},
      {"gzip that is not gzip", "/coded/raw-gzip/3", std::nullopt, "\"gzip\""},
      // All of it arrives: only the decoder's last check tells.
      {"gzip wrong only in its trailer's CRC", "/coded/badcrc-gzip/3", std::nullopt, "\"gzip\""},
      {"deflate wrong only in its Adler-32", "/coded/badcrc-deflate/4", std::nullopt, "\"deflate\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.diags.clear();
    auto budget = std::make_shared<ByteBudget>(1 << 20);
    UrlLoader loader(owner);
    Recorder r;
    r.attach(loader);
    const std::string url = server_.url(c.path);
    loader.load(url, RequestOptions{c.requestMax, budget});
    settle();
    EXPECT_EQ(r.completes, 0);
    // At most 99%, which no whole percentage rounds up to complete.
    for (const auto& p : r.progress) EXPECT_LE(p.loaded * 100, p.total * 99) << p.loaded << " of " << p.total;
    EXPECT_EQ(budget->used(), 0u);
    ASSERT_EQ(t.diags.size(), 1u);
    // The address directly before " failed: " means that the line speaks for this GET alone, not
    // for several to the same host.
    EXPECT_NE(t.diags[0].find(url + " failed: "), std::string::npos) << t.diags[0];
    EXPECT_NE(t.diags[0].find(c.why), std::string::npos) << t.diags[0];
  }
}

// Failures that need an address other than the HTTPS server's.
TEST_F(HttpFixture, FailsWithoutCompletionOnOtherAddresses) {
  testing::TruncatingServer truncating;
  int closed = testing::closedPort();
  struct Case {
    const char* name;
    std::string url;
  };
  // Each address fails at a different stage: connecting, reading the body, the scheme, and
  // parsing, as 99999 is above the highest TCP port, 65535.
  const Case cases[] = {
      {"connection refused", "https://127.0.0.1:" + std::to_string(closed) + "/x"},
      {"plain HTTP cut short", truncating.url()},
      {"not http or https", "ftp://127.0.0.1:" + std::to_string(closed) + "/x"},
      {"malformed address", "https://127.0.0.1:99999/x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    t.diags.clear();
    UrlLoader loader(owner);
    Recorder r;
    r.attach(loader);
    loader.load(c.url);
    settle();
    EXPECT_EQ(r.completes, 0);
    EXPECT_FALSE(loader.busy());
    ASSERT_EQ(t.diags.size(), 1u);
    EXPECT_NE(t.diags[0].find(c.url), std::string::npos) << t.diags[0];
  }
}

// --- certificates

TEST(HttpTrust, UntrustedServersDeliverNothing) {
  TestCa serverCa("server CA"), otherCa("other CA");
  struct Case {
    const char* name;
    const char* subjectAltName;
    const TestCa* trusted;  // the CaFile setting; null leaves it unset
  };
  // Each case breaks one condition. In the last one the CA is trusted, so only the check of the
  // host name can refuse the server.
  const Case cases[] = {
      {"no CA file: the system roots do not know the test CA", "IP:127.0.0.1", nullptr},
      {"CA file of another CA", "IP:127.0.0.1", &otherCa},
      {"right CA, certificate for another host", "DNS:lumora.invalid", &serverCa},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the server that is given its address, and the server before the runtime, so
    // each outlives what uses it. A new runtime for each case keeps one case's CaFile out of the
    // next.
    Identity id = serverCa.issue(c.subjectAltName);
    LoopbackHttpServer server(&id);
    testing::TestRuntime t;
    if (c.trusted) t->setSetting(settings::CaFile, c.trusted->writePem(t.dataDir() / "ca.pem").string());
    Scope owner;
    UrlLoader loader(owner);
    Recorder r;
    r.attach(loader);
    loader.load(server.url("/body/100"));
    ASSERT_TRUE(t->settle(20000));
    EXPECT_TRUE(r.nothing());
    ASSERT_EQ(t.diags.size(), 1u);
    EXPECT_NE(t.diags[0].find("failed"), std::string::npos) << t.diags[0];
  }
}

TEST(HttpTrust, MissingCaFileIsAFailureNotATrustAll) {
  TestCa ca("server CA");
  Identity id = ca.issue("IP:127.0.0.1");
  LoopbackHttpServer server(&id);
  testing::TestRuntime t;
  // Nothing in this test writes that file. Falling back to no verification would deliver the body
  // and fail the check below.
  t->setSetting(settings::CaFile, (t.dataDir() / "no-such-ca.pem").string());
  Scope owner;
  UrlLoader loader(owner);
  Recorder r;
  r.attach(loader);
  loader.load(server.url("/body/100"));
  ASSERT_TRUE(t->settle(20000));
  EXPECT_TRUE(r.nothing());
  EXPECT_EQ(t.diags.size(), 1u);
}

// --- cancelling

enum class Cancel { EndScope, DestroyLoader, CancelCall, LoadAnother };

struct CancelCase {
  const char* name;
  Cancel how;
};

class Cancelling : public HttpFixture, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(Cancelling, StopsTheTransferAndDeliversNothingMore) {
  // Held by pointer so that one of the cases can destroy the loader in the middle of its transfer.
  auto loader = std::make_unique<UrlLoader>(owner);
  Recorder r;
  r.attach(*loader);
  // 1 MiB at 1 KiB every 10 ms takes about ten seconds, so the transfer is still running when it
  // is cancelled after its first report.
  loader->load(server_.url("/slow"));
  tickUntilProgress(r);
  EXPECT_EQ(r.progress.back().total, 1u << 20);
  std::size_t reportsBefore = r.progress.size();

  switch (GetParam().how) {
    case Cancel::EndScope: owner.cancel(); break;
    case Cancel::DestroyLoader: loader.reset(); break;
    case Cancel::CancelCall: loader->cancel(); break;
    case Cancel::LoadAnother: loader->load(server_.url("/body/100")); break;
  }
  // Checked before anything ticks again: the old transfer has to be gone as soon as the call
  // returns, leaving only the replacement, if there is one.
  EXPECT_EQ(client().running(), GetParam().how == Cancel::LoadAnother ? 1u : 0u);
  settle();
  // Extra frames give a late event the chance to arrive and be caught.
  t->runFrames(5);

  if (GetParam().how == Cancel::LoadAnother) {
    // Only the second request reports from here on.
    ASSERT_EQ(r.completes, 1);
    EXPECT_TRUE(r.body == asBytes(testBody(100)));
    // Reports before this index belong to /slow and carry its total of 1048576; a later one with
    // that total would come from the replaced request.
    for (std::size_t i = reportsBefore; i < r.progress.size(); ++i) {
      EXPECT_EQ(r.progress[i].total, 100u);
    }
  } else {
    EXPECT_EQ(r.completes, 0);
    EXPECT_EQ(r.progress.size(), reportsBefore);
    // Null in the case that destroyed the loader.
    if (loader) {
      EXPECT_FALSE(loader->busy());
    }
  }
  EXPECT_EQ(client().running(), 0u);
  // Cancelling is not a failure, so it leaves no diagnostic line.
  EXPECT_TRUE(t.diags.empty()) << t.diags.front();
}

INSTANTIATE_TEST_SUITE_P(Http, Cancelling,
                         ::testing::Values(CancelCase{"end_owner_scope", Cancel::EndScope},
                                           CancelCase{"destroy_loader", Cancel::DestroyLoader},
                                           CancelCase{"cancel_call", Cancel::CancelCall},
                                           CancelCase{"new_load_replaces", Cancel::LoadAnother}),
                         caseName<CancelCase>);

TEST_F(HttpFixture, CompletionQueuedWhenTheScopeEndsIsDropped) {
  UrlLoader loader(owner);
  Recorder r;
  r.attach(loader);
  loader.load(server_.url("/body/10"));
  // Run the I/O until the transfer is over, without delivering what it posted.
  for (int i = 0; i < 4000 && client().running() > 0; ++i) {
    client().wait(5);
    client().poll();
  }
  ASSERT_EQ(client().running(), 0u);
  // The transfer has succeeded by now, so only the ended scope can keep its completion from the
  // recorder.
  owner.cancel();
  settle();
  EXPECT_TRUE(r.nothing());
}

TEST_F(HttpFixture, ScopeAlreadyEndedStartsNothing) {
  // Cancelled before the loader is even built, so load() has to notice a scope that ended earlier,
  // not only one that ends during a transfer.
  owner.cancel();
  UrlLoader loader(owner);
  Recorder r;
  r.attach(loader);
  loader.load(server_.url("/body/10"));
  // Read before settle(), which shows that no transfer was started at all, rather than started and
  // dropped later.
  EXPECT_EQ(client().running(), 0u);
  EXPECT_FALSE(loader.busy());
  settle();
  EXPECT_TRUE(r.nothing());
}

}  // namespace
}  // namespace lumora
