#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "platform/net/net_settings.h"
#include "platform/runtime.h"

namespace lumora {
namespace {

// Bounds the TCP and TLS set-up of every transfer.
constexpr long ConnectTimeoutMs = 10000;
// A transfer that moves less than one byte a second for this long is dropped,
// so a stalled server cannot hold a transfer (and settle()) for ever.
constexpr long StallSeconds = 60;
// Connections kept to one host (host and port) when it does not multiplex;
// further transfers queue for one of them, as a browser does.
constexpr long MaxConnectionsPerHost = 6;
// Idle connections kept for reuse, over every host. libcurl's own default
// shrinks with the transfers still added, closing a host's connections as
// its last transfers end.
constexpr long KeptConnections = 4 * MaxConnectionsPerHost;

CURLM* asMulti(void* p) { return static_cast<CURLM*>(p); }

void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw std::runtime_error("libcurl failed to start");
  });
}

bool isSuccess(long status) { return status >= 200 && status < 300; }

}  // namespace

struct HttpClient::Delivery {
  bool live = true;  // false once cancelled or done: queued reports are dropped
  ProgressFn progress;
  DoneFn done;
  // Ends the transfer with its owner scope; released with the delivery, so the
  // scope keeps nothing for transfers that are over.
  Scope::Registration ownerEnd;
};

struct HttpClient::Transfer {
  int id = 0;
  CURL* easy = nullptr;
  Scope* owner = nullptr;  // valid while the transfer exists: ending the scope cancels it
  std::shared_ptr<Delivery> delivery;
  std::string url;
  bool probe = false;
  std::uint64_t cap = DefaultMaxBodyBytes;
  std::shared_ptr<ByteBudget> budget;
  std::uint64_t taken = 0;  // bytes taken from the budget: the body's capacity
  Bytes body;
  std::uint64_t received = 0;
  bool statusChecked = false;
  std::string failure;  // set when the body callback stops the transfer
  bool reported = false;
  std::uint64_t reportedLoaded = 0;
  char errbuf[CURL_ERROR_SIZE] = {};

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (budget) budget->give(taken);
  }

  std::uint64_t announcedLength() const {
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return 0;
    return static_cast<std::uint64_t>(length);
  }

  std::string overCap() const { return "body larger than the cap of " + std::to_string(cap) + " bytes"; }

  // Room for `needed` bytes of body, taken from the budget before it is
  // allocated; false (with the reason) when the cap or the budget says no.
  bool makeRoom(std::uint64_t needed) {
    if (needed > cap) {
      failure = overCap();
      return false;
    }
    if (needed <= body.capacity()) return true;
    std::uint64_t grown = std::min<std::uint64_t>(cap, std::max<std::uint64_t>(needed, 2 * body.capacity()));
    if (budget && grown > taken && !budget->take(grown - taken)) {
      failure = "the bound of " + std::to_string(budget->limit()) + " bytes in flight is reached";
      return false;
    }
    taken = std::max(taken, grown);
    body.reserve(static_cast<std::size_t>(grown));
    return true;
  }

  std::size_t takeBody(const char* data, std::size_t len) {
    if (!statusChecked) {
      statusChecked = true;
      if (probe) return 0;  // the status line is all a probe needs
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      if (!isSuccess(status)) {
        failure = "HTTP status " + std::to_string(status);
        return 0;
      }
      if (std::uint64_t announced = announcedLength(); announced > 0 && !makeRoom(announced)) return 0;
    }
    if (!makeRoom(received + len)) return 0;
    body.insert(body.end(), data, data + len);
    received += len;
    return len;
  }

  // libcurl's write callback: nothing may throw through libcurl's C code, so
  // any exception (an allocation that fails) ends this transfer as a failure.
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& t = *static_cast<Transfer*>(user);
    try {
      return t.takeBody(data, size * count);
    } catch (const std::exception& e) {
      t.failure = std::string("the body could not be kept: ") + e.what();
    } catch (...) {
      t.failure = "the body could not be kept";
    }
    return 0;
  }
};

HttpClient::HttpClient(Runtime& rt) : rt_(rt) {
  initCurlOnce();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("libcurl multi handle could not be made");
  // A whole list requested at once shares the host's connections instead of
  // opening one each: HTTP/2 streams on one connection, else a few kept alive.
  curl_multi_setopt(asMulti(multi_), CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  curl_multi_setopt(asMulti(multi_), CURLMOPT_MAX_HOST_CONNECTIONS, MaxConnectionsPerHost);
  curl_multi_setopt(asMulti(multi_), CURLMOPT_MAXCONNECTS, KeptConnections);
  rt_.addPoller(this);
}

HttpClient::~HttpClient() {
  rt_.removePoller(this);
  for (auto& [id, d] : deliveries_) d->live = false;
  deliveries_.clear();
  for (auto& [id, t] : transfers_) {
    curl_multi_remove_handle(asMulti(multi_), t->easy);
    curl_easy_cleanup(t->easy);
  }
  transfers_.clear();
  curl_multi_cleanup(asMulti(multi_));
}

int HttpClient::start(Scope& owner, HttpRequest request, ProgressFn progress, DoneFn done) {
  int id = nextId_++;
  if (!owner.alive()) return id;  // an ended scope starts nothing

  auto delivery = std::make_shared<Delivery>();
  delivery->progress = std::move(progress);
  delivery->done = std::move(done);
  deliveries_.emplace(id, delivery);
  std::weak_ptr<int> life = life_;
  delivery->ownerEnd = owner.registerCancel([this, life, id] {
    if (!life.expired()) cancel(id);
  });

  auto t = std::make_unique<Transfer>();
  t->id = id;
  t->owner = &owner;
  t->delivery = delivery;
  t->url = std::move(request.url);
  t->probe = request.probe;
  t->cap = positiveSetting(rt_, settings::MaxBodyBytes, DefaultMaxBodyBytes);
  if (request.maxBodyBytes) t->cap = std::min(t->cap, *request.maxBodyBytes);
  t->budget = std::move(request.budget);
  t->easy = curl_easy_init();

  CURLcode rc = t->easy ? CURLE_OK : CURLE_OUT_OF_MEMORY;
  auto set = [&](CURLoption option, auto value) {
    if (rc == CURLE_OK) rc = curl_easy_setopt(t->easy, option, value);
  };
  set(CURLOPT_URL, t->url.c_str());
  set(CURLOPT_PRIVATE, static_cast<void*>(t.get()));
  set(CURLOPT_WRITEFUNCTION, &Transfer::onBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(t.get()));
  set(CURLOPT_ERRORBUFFER, t->errbuf);
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_USERAGENT, "Lumora");
  set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Wait for the host's first connection to say whether it multiplexes rather
  // than opening another beside it.
  set(CURLOPT_PIPEWAIT, 1L);
  std::string caFile = rt_.setting(settings::CaFile);
  if (!caFile.empty()) set(CURLOPT_CAINFO, caFile.c_str());
  if (t->probe) {
    long bound = static_cast<long>(positiveSetting(rt_, settings::ProbeTimeoutMs, DefaultProbeTimeoutMs));
    set(CURLOPT_TIMEOUT_MS, bound);
    set(CURLOPT_CONNECTTIMEOUT_MS, std::min(bound, ConnectTimeoutMs));
  } else {
    set(CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min<std::uint64_t>(t->cap, static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))));
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, StallSeconds);
  }
  if (rc == CURLE_OK) rc = curl_multi_add_handle(asMulti(multi_), t->easy) == CURLM_OK ? CURLE_OK : CURLE_FAILED_INIT;

  if (rc != CURLE_OK) {
    // Never set up: report the failure on a later turn like any other.
    if (t->easy) curl_easy_cleanup(t->easy);
    t->easy = nullptr;
    HttpOutcome out;
    out.error = std::string("the transfer could not be set up: ") + curl_easy_strerror(rc);
    rt_.diag((t->probe ? "probe " : "GET ") + t->url + " failed: " + out.error);
    owner.post([this, life, delivery, id, out = std::move(out)]() mutable {
      if (!delivery->live) return;
      delivery->live = false;
      if (!life.expired()) deliveries_.erase(id);
      delivery->done(out);
    });
    return id;
  }
  transfers_.emplace(id, std::move(t));
  return id;
}

void HttpClient::cancel(int id) {
  if (auto it = deliveries_.find(id); it != deliveries_.end()) {
    it->second->live = false;
    deliveries_.erase(it);
  }
  removeTransfer(id);
}

void HttpClient::removeTransfer(int id) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;
  long connects = 0;
  if (curl_easy_getinfo(it->second->easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK && connects > 0)
    connectionsOpened_ += static_cast<std::uint64_t>(connects);
  curl_multi_remove_handle(asMulti(multi_), it->second->easy);
  curl_easy_cleanup(it->second->easy);
  transfers_.erase(it);
}

void HttpClient::postProgress(Transfer& t) {
  std::uint64_t loaded = t.received, total = t.announcedLength();
  t.reported = true;
  t.reportedLoaded = loaded;
  t.owner->post([d = t.delivery, loaded, total] {
    if (d->live && d->progress) d->progress(loaded, total);
  });
}

void HttpClient::poll() {
  if (transfers_.empty()) return;
  int stillRunning = 0;
  curl_multi_perform(asMulti(multi_), &stillRunning);
  // Bodies that grew since the last poll report first, then transfers that ended.
  for (auto& [id, t] : transfers_)
    if (!t->probe && t->received != t->reportedLoaded) postProgress(*t);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(asMulti(multi_), &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    CURL* easy = msg->easy_handle;
    int code = msg->data.result;
    void* user = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &user);
    if (user) finish(*static_cast<Transfer*>(user), code);
  }
}

void HttpClient::finish(Transfer& t, int curlCode) {
  auto code = static_cast<CURLcode>(curlCode);
  HttpOutcome out;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &out.status);
  std::string detail = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(code));
  if (t.probe) {
    out.ok = out.status > 0;  // the server answered, whatever it said
    if (!out.ok) out.error = detail;
  } else if (!t.failure.empty()) {
    out.error = t.failure;
  } else if (code == CURLE_FILESIZE_EXCEEDED) {
    out.error = t.overCap();
  } else if (code != CURLE_OK) {
    out.error = detail;
  } else if (!isSuccess(out.status)) {
    out.error = "HTTP status " + std::to_string(out.status);
  } else {
    out.ok = true;
  }

  if (out.ok && !t.probe) {
    if (!t.reported || t.reportedLoaded != t.received) postProgress(t);
    out.body = std::move(t.body);
  }
  if (!out.ok) rt_.diag(t.probe ? "probe " + t.url + " got no answer: " + out.error : "GET " + t.url + " failed: " + out.error);

  int id = t.id;
  std::weak_ptr<int> life = life_;
  t.owner->post([this, life, d = t.delivery, id, out = std::move(out)]() mutable {
    if (!d->live) return;
    d->live = false;
    if (!life.expired()) deliveries_.erase(id);
    if (d->done) d->done(out);
  });
  removeTransfer(id);  // t is gone from here on
}

void HttpClient::wait(int maxMs) {
  if (transfers_.empty()) return;
  curl_multi_poll(asMulti(multi_), nullptr, 0, std::max(0, maxMs), nullptr);
}

}  // namespace lumora
