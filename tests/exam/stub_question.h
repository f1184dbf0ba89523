#pragma once
// A stand-in question page: it decides its mode from MarkStore when it starts,
// as a real page does, and a touch on one of its options r_1 to r_3 records
// that option the way a page records an answer.
#include <memory>
#include <string>

#include "common/mark_store.h"
#include "common/subject_term.h"
#include "platform/clip.h"
#include "platform/display_nodes.h"
#include "platform/module_loader.h"

namespace lumora::testing {

class StubQuestion : public Clip {
 public:
  explicit StubQuestion(int n) : Clip(1), question(n) {
    for (int k = 1; k <= 3; ++k) {
      auto option = makeRect(150, 60, 0xCCCCCC);
      option->name = "r_" + std::to_string(k);
      option->x = 100 + (k - 1) * 250;
      option->y = 200;
      option->addEventListener(events::Touch, ListenerKey{this, option->name}, [this, k](Event&) { answer(k); });
      addChild(option);
    }
    timeline().script(1, [this] {
      stop();
      auto so = openMarkStore();
      reviewMode = so->getInt(ExamEndKey) == 1 && so->has(choiceKey(question));
    });
  }
  void answer(int k) {
    if (reviewMode) return;
    auto so = openMarkStore();
    so->set(choiceKey(question), std::int64_t{k});
    so->set(correctKey(question), std::int64_t{k == 1 ? 1 : 0});
    so->flush();
  }
  int question;
  bool reviewMode = false;
};

// Registers a stub page at every question module path of every pool.
inline void registerStubQuestions(ModuleRegistry& registry) {
  for (const auto& term : allSubjectTerms())
    for (int n = 1; n <= term.poolSize; ++n)
      registry.add(term.questionModulePath(n), [n] { return std::make_shared<StubQuestion>(n); });
}

}  // namespace lumora::testing
