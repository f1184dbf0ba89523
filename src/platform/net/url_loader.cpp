#include "platform/net/url_loader.h"

#include "platform/net/http_client.h"
#include "platform/runtime.h"

namespace lumora {

UrlLoader::UrlLoader(Scope& owner) : owner_(owner) {}

UrlLoader::~UrlLoader() { cancel(); }

void UrlLoader::load(const std::string& url, RequestOptions options) {
  cancel();
  data_.clear();
  auto& client = Runtime::current().extension<HttpClient>();
  client_ = &client;
  clientLife_ = client.lifeToken();
  // The request has a scope of its own inside the owner's, gone when the
  // request ends, so that the owner keeps nothing for requests that are over.
  request_ = owner_.child();
  // The client drops this transfer's reports once it is cancelled, which the
  // destructor does, so the handlers may hold a raw this.
  HttpRequest request(url);
  request.maxBodyBytes = options.maxBodyBytes;
  request.budget = std::move(options.budget);
  transfer_ = client.start(
      *request_, std::move(request),
      [this](std::uint64_t loaded, std::uint64_t total) {
        ProgressEvent e(loaded, total);
        invokeListeners(e);
      },
      [this](HttpOutcome& outcome) {
        transfer_ = 0;
        request_.reset();
        if (!outcome.ok) return;  // the client wrote why; a failed GET completes nothing
        data_ = std::move(outcome.body);
        Event e(events::Complete);
        invokeListeners(e);
      });
}

void UrlLoader::cancel() {
  if (transfer_ != 0 && !clientLife_.expired()) client_->cancel(transfer_);
  transfer_ = 0;
  request_.reset();
}

bool UrlLoader::busy() const { return transfer_ != 0 && !clientLife_.expired() && client_->active(transfer_); }

}  // namespace lumora
