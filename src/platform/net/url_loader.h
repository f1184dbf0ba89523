#pragma once
// An HTTPS GET whose body arrives as one byte buffer. Progress reports
// (ProgressEvent: bytes received, total announced or 0) and one Complete event
// are delivered on the frame loop, each in its own turn. A failed transfer
// delivers no Complete; one diagnostic line says why. The request belongs to
// the scope given at construction: ending the scope, or destroying the
// loader, cancels it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/atomic_file.h"
#include "platform/event.h"
#include "platform/net/byte_budget.h"
#include "platform/scope.h"

namespace lumora {

class HttpClient;

struct RequestOptions {
  // The largest body accepted (the length the app expects); a body announcing
  // or bringing more fails at once. nullopt: the client's own cap.
  std::optional<std::uint64_t> maxBodyBytes;
  // Shared by the requests of one run: their bodies together stay within it.
  std::shared_ptr<ByteBudget> budget;
};

class UrlLoader : public EventDispatcher {
 public:
  explicit UrlLoader(Scope& owner);
  ~UrlLoader() override;

  // Starts the GET; a request already running on this loader is cancelled.
  void load(const std::string& url, RequestOptions options = {});
  void cancel();
  bool busy() const;
  // The body, once Complete was delivered.
  const Bytes& data() const { return data_; }

 private:
  friend class HttpClient;
  Scope& owner_;
  std::unique_ptr<Scope> request_;  // the running request's own scope, inside owner_
  Bytes data_;
  int transfer_ = 0;  // the client's id of the running transfer, 0 when none
  HttpClient* client_ = nullptr;  // the client that runs transfer_
  std::weak_ptr<int> clientLife_;
};

}  // namespace lumora
