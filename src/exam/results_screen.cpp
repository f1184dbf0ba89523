// The results screen: score and grade from the store over the whole pool, the
// 20 result rows with their marks, and the row, repeat, back and exit handlers.
#include "common/content_files.h"
#include "common/mark_store.h"
#include "exam/exam_timeline.h"
#include "exam/results_rules.h"
#include "platform/display_nodes.h"
#include "platform/runtime.h"

namespace lumora {
namespace {

std::string rowText(int row) { return "t" + std::to_string(row - 1); }
std::string rowMark(int row) { return "Q_" + std::to_string(row); }
std::string rowButton(int row) { return "go" + std::to_string(row); }

}  // namespace

void ExamTimeline::showResults() {
  auto& rt = Runtime::current();
  stop();
  wireExamButtons();
  rt.sound().stopAll();
  if (!so) so = openMarkStore();
  const int pool = term_.poolSize;
  for (int n = 1; n <= pool; ++n) MarkQ[static_cast<std::size_t>(n)] = storeHoldsOne(*so, correctKey(n)) ? 1 : 0;
  for (int k = 1; k <= DrawSize; ++k)
    if (auto t = control<TextField>(rowText(k)); t && k <= static_cast<int>(ArrTwentyQ.size()))
      t->text = ArrTwentyQ[static_cast<std::size_t>(k - 1)];
  // These lines report pool questions 1 to 20 by number, drawn or not.
  for (int n = 1; n <= DrawSize && n <= pool; ++n)
    rt.trace("MarkQ" + std::to_string(n) + "=" + std::to_string(MarkQ[static_cast<std::size_t>(n)]));
  int score = 0;
  for (int n = 1; n <= pool; ++n) score += MarkQ[static_cast<std::size_t>(n)];
  auto total = control<TextField>("total_ex");
  if (total) total->text = std::to_string(score);
  if (auto deg = control<Clip>("deg")) deg->gotoAndStop(gradeFrame(total ? total->text : std::to_string(score)));
  if (cont == 1) {
    restAll();
    auto first = control<TextField>(rowText(1));
    rt.trace(first ? first->text : std::string());
    // A row's mark follows the question its own row shows, and nothing else.
    for (int k = 1; k <= DrawSize; ++k) {
      auto t = control<TextField>(rowText(k));
      int n = t ? parseQuestionId(t->text, pool) : 0;
      if (n && storeHoldsOne(*so, choiceKey(n)))
        if (auto mark = control<Clip>(rowMark(k))) mark->gotoAndStop(1);
    }
  }
  if (auto rep = control("rep")) rep->addEventListener(events::Touch, ListenerKey{this, "gorep"}, [this](Event&) { gorep(); });
  for (int k = 1; k <= DrawSize; ++k)
    if (auto go = control(rowButton(k)))
      go->addEventListener(events::Touch, ListenerKey{this, "goe" + std::to_string(k)}, [this, k](Event&) { goe(k); });
}

void ExamTimeline::restAll() {
  for (int k = 1; k <= DrawSize; ++k)
    if (auto mark = control<Clip>(rowMark(k))) mark->gotoAndStop(2);
}

void ExamTimeline::goe(int row) {
  auto t = control<TextField>(rowText(row));
  loadme = t ? t->text : std::string();
  gotoAndStop(4);
}

}  // namespace lumora
