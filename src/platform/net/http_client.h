#pragma once
// HTTP(S) GETs for the frame loop, on libcurl's multi interface. There is no
// second thread: the loop's poll() does whatever I/O is ready, and every report
// (progress, the outcome) is posted to the requesting scope as loop work, each
// in its own turn and in order per transfer. One client per runtime:
// Runtime::current().extension<HttpClient>().
//
// Certificates and host names are always verified; the setting "CaFile" names a
// PEM file of CA certificates to trust, for a local server with its own CA.
// Only http and https are spoken, and redirects are not followed (a 3xx is a
// failure like any status outside 2xx). Bodies are capped by "MaxBodyBytes",
// or by a request's own smaller bound, and may share a ByteBudget. A body in
// a content coding (which a server may send though the request names none) is
// decoded by libcurl, and its bounds count the decoded bytes; one in a coding
// libcurl cannot decode fails, its line naming the coding.
//
// Transfers to one host share connections: over HTTP/2 they wait for the first
// connection and run as its streams; otherwise at most 6 connections per host
// are opened and kept alive, and the other transfers queue for them.
//
// Every transfer ends. Its deadline counts from start(), its wait in the queue
// included: "TransferTimeoutMs" for a GET, "ProbeTimeoutMs" for a probe; one
// that reaches it fails ("no answer within 90 s"). A connection's set-up is
// bounded by "ConnectTimeoutMs", and a GET that moves less than a byte a
// second for 60 s fails. A failed connection attempt (refused, silent, reset,
// a TLS handshake or certificate refused) fails the GET that made it. The GETs
// waiting for a connection to that host fail with it, at once and in one
// diagnostic line for the host, only when nothing else keeps the host alive on
// that turn (host_fates.h: a connection serving, one being made since an
// earlier turn, an answer on that turn); otherwise they wait on within their
// deadlines. Nothing of the failure is kept, so the next transfer to the host
// tries again. Probes run on connections of their own (a multi handle of their
// own, whose per-host limit content never fills), so a probe never waits
// behind content transfers to its host.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/io_poller.h"
#include "platform/net/byte_budget.h"
#include "platform/net/host_fates.h"
#include "platform/scope.h"

namespace lumora {

class Runtime;

struct HttpRequest {
  HttpRequest(std::string address, bool isProbe = false) : url(std::move(address)), probe(isProbe) {}

  std::string url;
  // A probe: any HTTP response, whatever its status, is a success; the body is
  // not read. It is bounded by the setting "ProbeTimeoutMs" as a whole and
  // never queues behind GETs.
  bool probe = false;
  // The largest body accepted, below "MaxBodyBytes": a body announcing or
  // bringing more is cut at once and fails.
  std::optional<std::uint64_t> maxBodyBytes;
  // Shared with the other requests of a run; a body that would take it over
  // its bound fails. Single-threaded like the client.
  std::shared_ptr<ByteBudget> budget;
};

struct HttpOutcome {
  // A GET: a 2xx response whose body arrived whole within the size cap.
  // A probe: the server answered with an HTTP response.
  bool ok = false;
  long status = 0;     // the HTTP status, 0 when no response came
  Bytes body;          // a successful GET's body
  std::string error;   // why it failed, empty when ok
};

class HttpClient : public IoPoller {
 public:
  // Bytes received so far and the length the response announced (0 when none),
  // both of the coded bytes when the body is coded. A coded body is checked
  // only at its end, so until it has decoded whole its reports stay at or
  // below 99% of an announced length; the last report of one that arrives
  // whole equals it.
  using ProgressFn = std::function<void(std::uint64_t loaded, std::uint64_t total)>;
  using DoneFn = std::function<void(HttpOutcome&)>;

  explicit HttpClient(Runtime& rt);
  ~HttpClient() override;
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  // Starts a transfer owned by the scope; returns its id (never 0). Nothing is
  // reported inside this call. Progress reports come while the body arrives and,
  // on success, a last one equal to the final count; then `done` runs once with
  // the outcome, failed or not. A failure also writes a diagnostic line, one
  // for all the GETs to a host that fail together on one turn for one reason
  // (a failed connection attempt, or deadlines passed).
  // Ending the owner scope cancels the transfer.
  int start(Scope& owner, HttpRequest request, ProgressFn progress, DoneFn done);
  // Stops the transfer and drops its reports not yet delivered; unknown ids are ignored.
  void cancel(int id);
  // True from start() until `done` has run or the transfer was cancelled.
  bool active(int id) const { return deliveries_.count(id) != 0; }
  // Transfers whose network I/O is still under way, those queued for a connection included.
  std::size_t running() const { return transfers_.size(); }
  // Connections opened so far by transfers that have ended or been cancelled.
  std::uint64_t connectionsOpened() const { return connectionsOpened_; }

  // Lets holders of a raw pointer see when the client is gone.
  std::weak_ptr<int> lifeToken() const { return life_; }

  // IoPoller
  void poll() override;
  bool busy() const override { return !transfers_.empty(); }
  void wait(int maxMs) override;

 private:
  struct Delivery;
  struct Transfer;
  using Clock = std::chrono::steady_clock;
  HttpOutcome outcomeOf(Transfer& t, int curlCode);
  // Posts the outcome to the owner and removes the transfer; writes no line.
  void deliver(Transfer& t, HttpOutcome out);
  // Fails the transfers (ids, in the order asked) with one reason and one line.
  void failTogether(const std::vector<int>& ids, const std::string& reason);
  // Delivers a transfer that ended on this turn; a failed attempt to one of
  // the dead hosts (see host_fates.h) fails the host's waiting GETs with it,
  // once, and takes the host off the map.
  void finish(int id, int curlCode, std::map<std::string, std::vector<int>>& dead);
  // Every GET's connection after this turn's I/O; ended (sorted by id) holds
  // the ids and codes of those that ended on it.
  std::vector<GetLink> linksAfterTurn(const std::vector<std::pair<int, int>>& ended) const;
  void endOverdue();
  void postProgress(Transfer& t);
  void removeTransfer(int id);
  int msUntilFirstDeadline(int maxMs) const;

  Runtime& rt_;
  void* multi_ = nullptr;       // CURLM* of the GETs
  void* probeMulti_ = nullptr;  // CURLM* of the probes, apart from the GETs' per-host queue
  int nextId_ = 1;
  std::uint64_t connectionsOpened_ = 0;
  std::map<int, std::unique_ptr<Transfer>> transfers_;
  std::map<int, std::shared_ptr<Delivery>> deliveries_;
  // The probes' sockets and the events each waits for (CURL_WAIT_POLLIN/OUT), as libcurl tells them.
  std::map<int, short> probeSockets_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

}  // namespace lumora
