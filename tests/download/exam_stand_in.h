#pragma once
// Stands in for an exam timeline: frame 1 holds the downloader, frame 2 is
// where a passing check sends it. It owns a scope, as a loaded module does.
#include <memory>

#include "download/content_downloader.h"
#include "platform/scope.h"
#include "test_support.h"

namespace lumora::testing {

struct ExamStandIn : Clip {
  explicit ExamStandIn(const SubjectTerm& term) : Clip(2) {
    timeline().place("", 1, 1, [&term] { return std::make_shared<ContentDownloader>(term); });
    timeline().script(1, [this] { stop(); });
    timeline().script(2, [this] {
      stop();
      ++answerScreenEntries;
    });
  }
  std::shared_ptr<ContentDownloader> downloader() const {
    for (const auto& c : children())
      if (auto d = std::dynamic_pointer_cast<ContentDownloader>(c)) return d;
    return nullptr;
  }
  int answerScreenEntries = 0;
};

inline std::shared_ptr<ExamStandIn> showStandIn(TestRuntime& t, const SubjectTerm& term) {
  auto exam = std::make_shared<ExamStandIn>(term);
  exam->setOwnScope(std::make_shared<Scope>());
  t->stage()->addChild(exam);
  exam->start();
  return exam;
}

}  // namespace lumora::testing
