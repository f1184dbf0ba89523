#include "platform/net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <stdexcept>

#include "platform/net/net_settings.h"
#include "platform/runtime.h"

namespace lumora {
namespace {

// A transfer that moves less than one byte a second for this long is dropped,
// so a stalled server cannot hold a connection long before the deadline.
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

// libcurl's word on what each probe socket waits for: the probes run on its
// socket interface, so that their sockets join the wait by number alone.
int onProbeSocket(CURL*, curl_socket_t s, int what, void* user, void*) noexcept {
  auto& sockets = *static_cast<std::map<int, short>*>(user);
  try {
    if (what == CURL_POLL_REMOVE)
      sockets.erase(s);
    else
      sockets[s] = static_cast<short>(((what & CURL_POLL_IN) ? CURL_WAIT_POLLIN : 0) |
                                      ((what & CURL_POLL_OUT) ? CURL_WAIT_POLLOUT : 0));
  } catch (...) {
    return -1;  // libcurl ends the probes rather than lose track of one
  }
  return 0;
}

// "scheme://host:port", the key libcurl shares connections by; empty for an
// address it cannot read.
std::string hostOf(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return "";
  std::string key;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char *scheme = nullptr, *host = nullptr, *port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
      key = std::string(scheme) + "://" + host + ":" + port;
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return key;
}

// A time bound from a setting, at most a day (beyond that it is no bound).
long boundMs(Runtime& rt, const char* name, long fallback) {
  constexpr std::uint64_t Day = 24ull * 3600 * 1000;
  return static_cast<long>(std::min(Day, positiveSetting(rt, name, static_cast<std::uint64_t>(fallback))));
}

// "90 s", "1.5 s".
std::string seconds(long ms) {
  std::string text = std::to_string(ms / 1000);
  if (long rest = ms % 1000) {
    std::string frac = std::to_string(1000 + rest).substr(1);
    while (frac.back() == '0') frac.pop_back();
    text += "." + frac;
  }
  return text + " s";
}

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
  std::string host;  // hostOf(url)
  bool probe = false;
  void* multi = nullptr;  // the multi handle it was added to
  Clock::time_point deadline;
  long boundMs = 0;  // from start() to the deadline
  ConnectionWatch connection;
  std::uint64_t cap = DefaultMaxBodyBytes;
  std::shared_ptr<ByteBudget> budget;
  std::uint64_t taken = 0;  // bytes taken from the budget: the body's capacity
  Bytes body;
  std::uint64_t received = 0;  // decoded bytes of body
  std::uint64_t codedTaken = 0;  // of a coded body, the coded bytes whose decoded bytes were taken
  bool decodedWhole = false;     // a coded body's transfer ended well: its checks held
  bool headersChecked = false;
  // The response's Content-Encoding, empty for none or "identity". libcurl
  // decodes what it can; the body's bounds count the decoded bytes.
  std::string coding;
  curl_slist* headers = nullptr;
  std::string failure;  // set when the body callback stops the transfer
  bool reported = false;
  std::uint64_t reportedLoaded = 0;
  char errbuf[CURL_ERROR_SIZE] = {};

  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer() {
    if (budget) budget->give(taken);
    curl_slist_free_all(headers);
  }

  // The length the response announced, of its coded bytes when it is coded.
  std::uint64_t announcedLength() const {
    curl_off_t length = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length < 0) return 0;
    return static_cast<std::uint64_t>(length);
  }

  // What progress shows of the body so far, against the announced length: a
  // plain body's bytes as they came, a coded body's coded bytes. A coded body
  // is checked only at its end (a gzip trailer's CRC), so until it has
  // decoded whole it shows at most 99 in 100 of the length, which no whole
  // percentage rounds up to complete: one that fails at its end never looks whole.
  std::uint64_t loaded() const {
    if (coding.empty()) return received;
    const std::uint64_t total = announcedLength();
    if (decodedWhole || total == 0) return codedTaken;
    return std::min(codedTaken, total - (total + 99) / 100);
  }
  std::uint64_t codedArrived() const {
    curl_off_t n = 0;
    if (curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &n) != CURLE_OK || n < 0) return 0;
    return static_cast<std::uint64_t>(n);
  }

  bool answered() const {
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    return status > 0;
  }

  std::string contentCoding() const {
    std::string all;
    curl_header* h = nullptr;
    for (std::size_t i = 0; curl_easy_header(easy, "Content-Encoding", i, CURLH_HEADER, -1, &h) == CURLHE_OK; ++i) {
      all += (all.empty() ? "" : ", ") + std::string(h->value);
      if (i + 1 >= h->amount) break;
    }
    return all == "identity" ? std::string() : all;
  }

  // libcurl's calls while a connection is being made for the transfer, and
  // once it has a working one, before it sends.
  static int onResolving(void*, void*, void* user) noexcept {
    static_cast<Transfer*>(user)->connection.connecting = true;
    return 0;
  }
  static int onSocket(void* user, curl_socket_t, curlsocktype purpose) noexcept {
    if (purpose == CURLSOCKTYPE_IPCXN) static_cast<Transfer*>(user)->connection.connecting = true;
    return CURL_SOCKOPT_OK;
  }
  static int onConnected(void* user, char*, char*, int, int) noexcept {
    static_cast<Transfer*>(user)->connection.connected = true;
    return CURL_PREREQFUNC_OK;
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

  // The final response's headers are in: its status, its coding, and the
  // length it announces, when that is the body's own, against the cap.
  bool checkHeaders() {
    headersChecked = true;
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    if (!isSuccess(status)) {
      failure = "HTTP status " + std::to_string(status);
      return false;
    }
    coding = contentCoding();
    // A coded body's length says nothing of what it decodes to.
    if (std::uint64_t announced = announcedLength(); coding.empty() && announced > 0 && !makeRoom(announced))
      return false;
    return true;
  }

  std::size_t takeBody(const char* data, std::size_t len) {
    if (probe) return 0;  // the status line is all a probe needs
    if (!headersChecked && !checkHeaders()) return 0;
    if (!makeRoom(received + len)) return 0;
    body.insert(body.end(), data, data + len);
    received += len;
    if (!coding.empty()) codedTaken = codedArrived();
    return len;
  }

  // libcurl's write and header callbacks: nothing may throw through
  // libcurl's C code, so any exception (an allocation that fails) ends this
  // transfer as a failure.
  template <class Step>
  std::size_t guarded(Step step) noexcept {
    try {
      return step();
    } catch (const std::exception& e) {
      failure = std::string("the body could not be kept: ") + e.what();
    } catch (...) {
      failure = "the body could not be kept";
    }
    return 0;
  }
  static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& t = *static_cast<Transfer*>(user);
    return t.guarded([&] { return t.takeBody(data, size * count); });
  }
  // Each header line; the blank one ends a block, and a block with a 1xx
  // status is followed by the final one.
  static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) noexcept {
    auto& t = *static_cast<Transfer*>(user);
    const std::size_t len = size * count;
    const bool blank = (len == 2 && data[0] == '\r' && data[1] == '\n') || (len == 1 && data[0] == '\n');
    if (!blank || t.headersChecked) return len;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) return len;
    return t.guarded([&] { return t.checkHeaders() ? len : std::size_t{0}; });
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
  // libcurl's per-host limit holds per multi handle, and a fresh connection
  // asked for on the same handle still queues behind it: probes get their own.
  probeMulti_ = curl_multi_init();
  if (!probeMulti_) {
    curl_multi_cleanup(asMulti(multi_));
    throw std::runtime_error("libcurl multi handle could not be made");
  }
  curl_multi_setopt(asMulti(probeMulti_), CURLMOPT_SOCKETFUNCTION, &onProbeSocket);
  curl_multi_setopt(asMulti(probeMulti_), CURLMOPT_SOCKETDATA, static_cast<void*>(&probeSockets_));
  rt_.addPoller(this);
}

HttpClient::~HttpClient() {
  rt_.removePoller(this);
  for (auto& [id, d] : deliveries_) d->live = false;
  deliveries_.clear();
  for (auto& [id, t] : transfers_) {
    curl_multi_remove_handle(asMulti(t->multi), t->easy);
    curl_easy_cleanup(t->easy);
  }
  transfers_.clear();
  curl_multi_cleanup(asMulti(probeMulti_));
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
  t->host = hostOf(t->url);
  t->probe = request.probe;
  t->multi = t->probe ? probeMulti_ : multi_;
  t->boundMs = t->probe ? boundMs(rt_, settings::ProbeTimeoutMs, DefaultProbeTimeoutMs)
                        : boundMs(rt_, settings::TransferTimeoutMs, DefaultTransferTimeoutMs);
  t->deadline = Clock::now() + std::chrono::milliseconds(t->boundMs);
  const long connectMs = std::min(t->boundMs, boundMs(rt_, settings::ConnectTimeoutMs, DefaultConnectTimeoutMs));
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
  set(CURLOPT_PREREQFUNCTION, &Transfer::onConnected);
  set(CURLOPT_PREREQDATA, static_cast<void*>(t.get()));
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
  set(CURLOPT_CONNECTTIMEOUT_MS, connectMs);
  // The deadline is the client's own (see poll()): libcurl's CURLOPT_TIMEOUT
  // starts only once the transfer leaves the queue.
  if (!t->probe) {
    set(CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(t.get()));
    set(CURLOPT_RESOLVER_START_FUNCTION, &Transfer::onResolving);
    set(CURLOPT_RESOLVER_START_DATA, static_cast<void*>(t.get()));
    set(CURLOPT_SOCKOPTFUNCTION, &Transfer::onSocket);
    set(CURLOPT_SOCKOPTDATA, static_cast<void*>(t.get()));
    set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    set(CURLOPT_LOW_SPEED_TIME, StallSeconds);
    // A server may code a body the request names no coding for (RFC 9110):
    // libcurl decodes every coding it has, and the request still names none,
    // so that a server that codes only on request sends the plain bytes.
    set(CURLOPT_ACCEPT_ENCODING, "");
    t->headers = curl_slist_append(nullptr, "Accept-Encoding:");
    if (!t->headers) rc = CURLE_OUT_OF_MEMORY;
    set(CURLOPT_HTTPHEADER, t->headers);
  }
  if (rc == CURLE_OK) rc = curl_multi_add_handle(asMulti(t->multi), t->easy) == CURLM_OK ? CURLE_OK : CURLE_FAILED_INIT;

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
  curl_multi_remove_handle(asMulti(it->second->multi), it->second->easy);
  curl_easy_cleanup(it->second->easy);
  transfers_.erase(it);
}

void HttpClient::postProgress(Transfer& t) {
  std::uint64_t loaded = t.loaded(), total = t.announcedLength();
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
  // Each probe socket is handed to libcurl to look at, then the probes' timers that are due.
  std::vector<int> probeFds;
  for (const auto& [fd, events] : probeSockets_) probeFds.push_back(fd);
  for (int fd : probeFds) curl_multi_socket_action(asMulti(probeMulti_), fd, 0, &stillRunning);
  curl_multi_socket_action(asMulti(probeMulti_), CURL_SOCKET_TIMEOUT, 0, &stillRunning);
  // Bodies that grew since the last poll report first, then transfers that
  // ended; a body already refused shows no more.
  for (auto& [id, t] : transfers_)
    if (!t->probe && t->failure.empty() && t->loaded() != t->reportedLoaded) postProgress(*t);
  // Read every message before acting on any: a failed connection ends other
  // transfers, whose own messages must not be read after they are gone.
  std::vector<std::pair<int, int>> ended;
  for (void* multi : {multi_, probeMulti_}) {
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(asMulti(multi), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      void* user = nullptr;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &user);
      if (user) ended.emplace_back(static_cast<Transfer*>(user)->id, static_cast<int>(msg->data.result));
    }
  }
  // Each host's fate comes from everything that ended on it this turn, before
  // any outcome is delivered: delivering one removes its transfer.
  // A turn on which nothing ended (most of them) decides nothing.
  std::sort(ended.begin(), ended.end());
  std::map<std::string, std::vector<int>> dead;
  if (!ended.empty()) dead = deadHosts(linksAfterTurn(ended));
  for (auto [id, code] : ended) finish(id, code, dead);
  endOverdue();
  for (auto& [id, t] : transfers_) t->connection.turnEnded();
}

std::vector<GetLink> HttpClient::linksAfterTurn(const std::vector<std::pair<int, int>>& ended) const {
  std::vector<GetLink> links;
  for (const auto& [id, t] : transfers_) {
    if (t->probe || t->host.empty()) continue;
    const auto at = std::lower_bound(ended.begin(), ended.end(), std::make_pair(id, INT_MIN));
    const bool endedNow = at != ended.end() && at->first == id;
    links.push_back({id, t->host, t->connection.link(endedNow, endedNow && t->answered())});
  }
  return links;
}

HttpOutcome HttpClient::outcomeOf(Transfer& t, int curlCode) {
  auto code = static_cast<CURLcode>(curlCode);
  HttpOutcome out;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &out.status);
  std::string detail = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(code));
  if (t.probe) {
    out.ok = out.status > 0;  // the server answered, whatever it said
    if (!out.ok) out.error = detail;
  } else if (!t.failure.empty()) {
    out.error = t.failure;
  } else if (code == CURLE_BAD_CONTENT_ENCODING) {
    out.error = "the body in the coding \"" + t.coding + "\" could not be decoded: " + detail;
  } else if (code != CURLE_OK) {
    out.error = detail;
  } else if (!isSuccess(out.status)) {
    out.error = "HTTP status " + std::to_string(out.status);
  } else {
    out.ok = true;
  }
  return out;
}

void HttpClient::finish(int id, int curlCode, std::map<std::string, std::vector<int>>& dead) {
  auto it = transfers_.find(id);
  if (it == transfers_.end()) return;  // failed with its host's connection already
  Transfer& t = *it->second;
  HttpOutcome out = outcomeOf(t, curlCode);
  if (out.ok) {
    if (!t.probe) {
      if (!t.coding.empty()) {
        t.codedTaken = t.codedArrived();
        t.decodedWhole = true;
      }
      if (!t.reported || t.reportedLoaded != t.loaded()) postProgress(t);
      out.body = std::move(t.body);
    }
    return deliver(t, std::move(out));
  }
  // An attempt to reach a host that nothing kept alive on this turn
  // (host_fates.h) takes the host's waiting GETs with it.
  std::vector<int> together{id};
  if (auto host = dead.find(t.host); !t.probe && !t.connection.connected && host != dead.end()) {
    for (int other : host->second)
      if (other != id) together.push_back(other);
    dead.erase(host);
  }
  failTogether(together, out.error);
}

void HttpClient::endOverdue() {
  const auto now = Clock::now();
  // Grouped by host and reason, in the order asked, for one line each.
  std::map<std::pair<std::string, std::string>, std::vector<int>> overdue;
  for (const auto& [id, t] : transfers_) {
    if (now < t->deadline) continue;
    std::string reason = t->received == 0 ? "no answer within " + seconds(t->boundMs)
                                          : "not finished within " + seconds(t->boundMs);
    overdue[{t->probe ? t->url : t->host, reason}].push_back(id);
  }
  for (const auto& [key, ids] : overdue) failTogether(ids, key.second);
}

void HttpClient::failTogether(const std::vector<int>& ids, const std::string& reason) {
  if (ids.empty()) return;
  const Transfer& first = *transfers_.at(ids.front());
  if (first.probe)
    rt_.diag("probe " + first.url + " got no answer: " + reason);
  else if (ids.size() == 1)
    rt_.diag("GET " + first.url + " failed: " + reason);
  else
    rt_.diag("GET " + first.url + " and " + std::to_string(ids.size() - 1) + " more to " + first.host +
             " failed: " + reason);
  for (int id : ids) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) continue;
    HttpOutcome out;
    curl_easy_getinfo(it->second->easy, CURLINFO_RESPONSE_CODE, &out.status);
    out.error = reason;
    deliver(*it->second, std::move(out));
  }
}

void HttpClient::deliver(Transfer& t, HttpOutcome out) {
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

int HttpClient::msUntilFirstDeadline(int maxMs) const {
  auto now = Clock::now();
  long long ms = maxMs;
  for (const auto& [id, t] : transfers_) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(t->deadline - now).count();
    ms = std::min<long long>(ms, std::max<long long>(0, left));
  }
  return static_cast<int>(ms);
}

void HttpClient::wait(int maxMs) {
  if (transfers_.empty()) return;
  int timeout = msUntilFirstDeadline(std::max(0, maxMs));
  // The probes' sockets join the wait on the GETs' handle, whatever their numbers.
  std::vector<curl_waitfd> extra;
  extra.reserve(probeSockets_.size());
  for (const auto& [fd, events] : probeSockets_) extra.push_back(curl_waitfd{fd, events, 0});
  long probeMs = -1;
  if (curl_multi_timeout(asMulti(probeMulti_), &probeMs) == CURLM_OK && probeMs >= 0)
    if (probeMs < timeout) timeout = static_cast<int>(probeMs);
  curl_multi_poll(asMulti(multi_), extra.data(), static_cast<unsigned>(extra.size()), timeout, nullptr);
}

}  // namespace lumora
