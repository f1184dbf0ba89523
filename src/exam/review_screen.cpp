// The review screen: one question of the exam loaded again into the review
// area mc1; the page decides from the store whether it shows in review.
#include "exam/exam_timeline.h"
#include "platform/runtime.h"

namespace lumora {

void ExamTimeline::showReview() {
  auto& rt = Runtime::current();
  stop();
  wireExamButtons();
  rt.trace("load" + loadme);
  // One page at a time: a page an earlier entry left behind goes first.
  if (auto old = myLoader2.lock()) {
    old->unload();
    if (auto* p = old->parent()) p->removeChild(*old);
  }
  auto loader = std::make_shared<Loader>();
  loader->name = "myLoader2";
  myLoader2 = loader;
  url2 = questionRequest(loadme);
  loader->load(url2.path);
  rt.trace(ModuleRequest::DebugText);
  if (auto area = control<Container>("mc1")) area->addChild(loader);
  if (auto b = control("backQ")) b->addEventListener(events::Touch, ListenerKey{this, "go_bck"}, [this](Event&) { go_bck(); });
}

// Leaving the review unloads its page (mc1 stands on this screen only, so a
// page left by back or exit goes with it as well).
void ExamTimeline::go_bck() {
  if (auto loader = myLoader2.lock()) loader->unload();
  gotoAndStop(3);
}

}  // namespace lumora
