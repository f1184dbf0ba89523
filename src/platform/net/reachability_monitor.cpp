#include "platform/net/reachability_monitor.h"

#include "platform/net/http_client.h"
#include "platform/runtime.h"

namespace lumora {

ReachabilityMonitor::ReachabilityMonitor(Scope& owner, std::string address)
    : owner_(owner), address_(std::move(address)) {}

ReachabilityMonitor::~ReachabilityMonitor() { cancelProbe(); }

void ReachabilityMonitor::start() {
  running_ = true;
  ++pendingReports_;
  // A start while a probe is out is answered by that probe.
  if (transfer_ != 0 && !clientLife_.expired() && client_->active(transfer_)) return;
  auto& client = Runtime::current().extension<HttpClient>();
  client_ = &client;
  clientLife_ = client.lifeToken();
  HttpRequest probe{address_};
  probe.probe = true;
  // The client posts the outcome on a later turn, never inside this call, and
  // drops it once the probe is cancelled (the destructor does so).
  // A scope of its own inside the owner's, gone with the probe.
  request_ = owner_.child();
  transfer_ = client.start(*request_, std::move(probe), nullptr,
                           [this](HttpOutcome& outcome) { answered(outcome.ok); });
}

// The monitor does not poll, so stopping only marks it; a report owed to an
// earlier start still comes.
void ReachabilityMonitor::stop() { running_ = false; }

void ReachabilityMonitor::answered(bool available) {
  transfer_ = 0;
  request_.reset();
  available_ = available;
  int owed = pendingReports_;
  pendingReports_ = 0;  // a listener that starts again begins a new probe
  auto life = lifeToken();
  for (int i = 0; i < owed && !life.expired(); ++i) {
    StatusEvent e(events::Status, available ? ServiceAvailable : ServiceUnavailable);
    invokeListeners(e);
  }
}

void ReachabilityMonitor::cancelProbe() {
  if (transfer_ != 0 && !clientLife_.expired()) client_->cancel(transfer_);
  transfer_ = 0;
  request_.reset();
  pendingReports_ = 0;
}

}  // namespace lumora
