#pragma once
// Probes an address (http or https) when started and reports on the frame
// loop, through a StatusEvent of type events::Status whose code is
// "Service.available" or "Service.unavailable", whether it answered (any HTTP
// response counts as available). Each start gives exactly one report, later
// and never inside start(), even when stop() follows at once. After that
// report a stopped monitor reports nothing further. An address that does not
// answer reports unavailable within the probe timeout.
#include <memory>
#include <string>

#include "platform/event.h"
#include "platform/scope.h"

namespace lumora {

class HttpClient;

inline constexpr const char* ServiceAvailable = "Service.available";
inline constexpr const char* ServiceUnavailable = "Service.unavailable";

class ReachabilityMonitor : public EventDispatcher {
 public:
  ReachabilityMonitor(Scope& owner, std::string address);
  ~ReachabilityMonitor() override;

  void start();
  void stop();
  bool running() const { return running_; }
  // The availability of the last report.
  bool available() const { return available_; }
  const std::string& address() const { return address_; }

 private:
  Scope& owner_;
  std::unique_ptr<Scope> request_;  // the probe's own scope, inside owner_
  std::string address_;
  bool running_ = false;
  bool available_ = false;
  int pendingReports_ = 0;
  int transfer_ = 0;  // the client's id of the probe in flight, 0 when none
  HttpClient* client_ = nullptr;
  std::weak_ptr<int> clientLife_;
  void answered(bool available);
  void cancelProbe();
};

}  // namespace lumora
