#pragma once
// Loaders that each fetch one address at once, with what each delivered.
#include <memory>
#include <string>
#include <vector>

#include "load_recorder.h"
#include "platform/net/url_loader.h"

namespace lumora::testing {

// Starts one UrlLoader per address from its constructor and pairs loaders[i] with got[i]. got has
// its full size before the first attach, so no recorder moves afterwards, and each recorder is
// attached before its load starts.
struct LoaderBatch {
  LoaderBatch(Scope& owner, const std::vector<std::string>& urls) : got(urls.size()) {
    for (std::size_t i = 0; i < urls.size(); ++i) {
      loaders.push_back(std::make_unique<UrlLoader>(owner));
      got[i].attach(*loaders[i]);
      loaders[i]->load(urls[i]);
    }
  }
  int completes() const {
    int n = 0;
    for (const auto& r : got) n += r.completes;
    return n;
  }
  bool anyBusy() const {
    for (const auto& l : loaders)
      if (l->busy()) return true;
    return false;
  }

  std::vector<std::unique_ptr<UrlLoader>> loaders;
  std::vector<LoadRecorder> got;
};

}  // namespace lumora::testing
