// The answer screen: the drawn questions one at a time in the answer area mc,
// next and previous, the position clip NP, and finishing.
#include "common/mark_store.h"
#include "exam/exam_timeline.h"
#include "exam/exam_timer.h"
#include "platform/runtime.h"

namespace lumora {

void ExamTimeline::beginExam() {
  auto& rt = Runtime::current();
  stop();
  wireExamButtons();
  auto loader = std::make_shared<Loader>();
  loader->name = "myLoader";
  myLoader = loader;
  url = questionRequest(ArrTwentyQ.empty() ? std::string() : ArrTwentyQ[static_cast<std::size_t>(currentq)]);
  loader->load(url.path);
  rt.trace(ModuleRequest::DebugText);
  if (auto area = control<Container>("mc")) area->addChild(loader);
  if (auto b = control("nextq_btn")) b->addEventListener(events::Touch, ListenerKey{this, "funbtn_1"}, [this](Event&) { funbtn_1(); });
  if (auto b = control("prevq_btn")) b->addEventListener(events::Touch, ListenerKey{this, "funbtn_2"}, [this](Event&) { funbtn_2(); });
  if (auto np = control("NP")) np->addEventListener(events::EnterFrame, ListenerKey{this, "increment"}, [this](Event&) { increment(); });
  if (auto b = control("btn_ex")) b->addEventListener(events::Touch, ListenerKey{this, "go_ex"}, [this](Event&) { go_ex(); });
}

void ExamTimeline::funbtn_1() {
  if (auto np = control<Clip>("NP")) np->nextFrame();
  if (auto ss = control<Clip>("ss")) ss->gotoAndPlay(1);
  Runtime::current().sound().stopAll();
  nextq();
}

void ExamTimeline::funbtn_2() {
  Runtime::current().sound().stopAll();
  if (auto np = control<Clip>("NP")) np->prevFrame();
  if (auto ss = control<Clip>("ss")) ss->gotoAndPlay(1);
  prevq();
}

void ExamTimeline::nextq() { step("next", currentq < static_cast<int>(ArrTwentyQ.size()) - 1, +1); }

void ExamTimeline::prevq() { step("back", currentq > 0, -1); }

// Next and previous differ only in their line, their bound and their direction.
// The same loader serves every step: a new load gives up the page it showed.
void ExamTimeline::step(const char* line, bool canMove, int delta) {
  auto& rt = Runtime::current();
  rt.trace(line);
  if (!canMove) return;
  currentq += delta;
  const std::string& id = ArrTwentyQ[static_cast<std::size_t>(currentq)];
  rt.trace(questionFolderName() + "/" + id);
  ModuleRequest request = questionRequest(id);
  auto loader = myLoader.lock();
  if (!loader) {
    loader = std::make_shared<Loader>();
    loader->name = "myLoader";
    myLoader = loader;
  }
  loader->load(request.path);
  rt.trace(ModuleRequest::DebugText);
  if (auto area = control<Container>("mc")) area->addChild(loader);
}

// Each button follows the slot NP shows, not the step that reached it: quick
// steps can jump past the slots next to either end.
void ExamTimeline::increment() {
  auto np = control<Clip>("NP");
  if (!np) return;
  const int f = np->currentFrame();
  if (auto prev = control("prevq_btn")) prev->visible = f != 1;
  if (auto next = control("nextq_btn")) next->visible = f != DrawSize;
}

void ExamTimeline::detachIncrement() {
  if (auto np = control("NP")) np->removeEventListener(events::EnterFrame, ListenerKey{this, "increment"});
}

void ExamTimeline::go_ex() {
  Runtime::current().sound().stopAll();
  if (auto timer = control<ExamTimer>("TimeExam")) {
    // The finishing touch goes on up to this timeline, so the bar stops within it.
    finishedTimer_ = timer;
    addEventListener(events::Touch, ListenerKey{this, "Finshed"}, [this](Event& e) {
      if (auto t = finishedTimer_.lock()) t->Finshed(e);
    });
  }
  finishExam();
}

void ExamTimeline::finishExam() {
  (so ? so : openMarkStore())->set(ExamEndKey, std::int64_t{1});
  cont = 1;
  detachIncrement();
  if (auto timer = control<ExamTimer>("TimeExam")) timer->stopCount();
  gotoAndStop(3);
}

void ExamTimeline::setCountdown(int minutes, int seconds) {
  dispMins = minutes;
  dispSecs = seconds;
}

}  // namespace lumora
