#pragma once
// Records what one UrlLoader delivered, in order: its progress reports and
// completions, and the body at completion.
#include <cstdint>
#include <vector>

#include "platform/net/url_loader.h"

namespace lumora::testing {

struct LoadRecorder {
  struct Report {
    std::uint64_t loaded;
    std::uint64_t total;
  };
  std::vector<Report> progress;
  int completes = 0;
  bool progressAfterComplete = false;
  Bytes body;

  void attach(UrlLoader& loader) {
    loader.addEventListener(events::Progress, ListenerKey{this, "progress"}, [this](Event& e) {
      auto& p = static_cast<ProgressEvent&>(e);
      if (completes > 0) progressAfterComplete = true;
      progress.push_back({p.bytesLoaded, p.bytesTotal});
    });
    loader.addEventListener(events::Complete, ListenerKey{this, "complete"}, [this, &loader](Event&) {
      ++completes;
      body = loader.data();
    });
  }
  bool nothing() const { return progress.empty() && completes == 0; }
};

}  // namespace lumora::testing
