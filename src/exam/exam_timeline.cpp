#include "exam/exam_timeline.h"

#include "common/content_files.h"
#include "common/mark_store.h"
#include "download/start_screen_component.h"
#include "exam/question_draw.h"
#include "platform/runtime.h"
#include "platform/safe_sort.h"

namespace lumora {

ExamTimeline::ExamTimeline(const SubjectTerm& term)
    : Clip(4), MarkQ(static_cast<std::size_t>(term.poolSize) + 1, 0), term_(term) {
  auto& tl = timeline();
  tl.label(1, "StartScreen");
  tl.label(2, "AnswerScreen");
  tl.label(3, "ResultsScreen");
  tl.label(4, "ReviewScreen");
  tl.script(1, [this] { prepareExam(); });
  tl.script(2, [this] { beginExam(); });
  tl.script(3, [this] { showResults(); });
  tl.script(4, [this] { showReview(); });
  placeScreens();
}

void ExamTimeline::prepareExam() {
  auto& rt = Runtime::current();
  stop();
  rt.sound().stopAll();
  so = openMarkStore();
  // An exam that never ended (the app was closed or killed) left its answers
  // in the store; this exam starts from nothing.
  clearStore();
  currentq = 0;
  dispSecs = 0;
  dispMins = 0;
  arrAllQ = poolIdentifiers(term_.poolSize);
  ArrTwentyQ.clear();
  safeSort(arrAllQ, [this](const std::string& a, const std::string& b) { return randomize(a, b); });
  for (i = 0; i < DrawSize && i < static_cast<int>(arrAllQ.size()); ++i)
    ArrTwentyQ.push_back(arrAllQ[static_cast<std::size_t>(i)]);
  rt.trace(joinWithCommas(ArrTwentyQ));
  loadme.clear();
  cont = 0;
  std::fill(MarkQ.begin(), MarkQ.end(), 0);
  wireExamButtons();
}

int ExamTimeline::randomize(const std::string&, const std::string&) {
  return randomizeAnswer(Runtime::current().random().next());
}

// Every screen wires the same two buttons; a handler already attached stays
// attached once, so each touch runs it once, and the exam host's handler,
// attached after the first frame, keeps running after it.
void ExamTimeline::wireExamButtons() {
  if (auto b = control("backk")) b->addEventListener(events::Touch, ListenerKey{this, "backFun"}, [this](Event&) { backFun(); });
  if (auto b = control("ExitBtn"))
    b->addEventListener(events::Touch, ListenerKey{this, "toExitApp"}, [this](Event&) { toExitApp(); });
}

// The one way the exam clears MarkStore: at its start, and on back, exit and repeat.
void ExamTimeline::clearStore() { (so ? so : openMarkStore())->clear(); }

void ExamTimeline::backFun() { clearStore(); }

void ExamTimeline::toExitApp() {
  clearStore();
  Runtime::current().lifecycle().exit();
}

void ExamTimeline::gorep() {
  clearStore();
  gotoAndPlay(1);  // prepareExam stops the timeline on the start screen with a new draw
}

ModuleRequest ExamTimeline::questionRequest(const std::string& id) const {
  int n = parseQuestionId(id, term_.poolSize);
  return ModuleRequest{n ? term_.questionModulePath(n) : std::string()};
}

std::string ExamTimeline::questionFolderName() const {
  std::string path = term_.questionModulePath(1);
  path.erase(path.rfind('/'));  // the folder holding the question modules
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::shared_ptr<ContentDownloader> ExamTimeline::downloader() const { return findContentDownloader(*this); }

}  // namespace lumora
