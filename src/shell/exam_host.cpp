/*
 * Chains three steps: frame 1 starts the load, completion moves the loaded clip from the loader to
 * this host, and a touch on that clip's back button sends the parent to the frame labelled with
 * the subject's term menu.
 */
#include "shell/exam_host.h"

#include "shell/shell_layout.h"

namespace lumora {

ExamHost::ExamHost(const SubjectTerm& term) : term_(&term) {
  addChild(shell::makeTermFrameDecor(term.termMenuLabel, term.title));
  timeline().script(1, [this] { loadExam(); });
}

std::shared_ptr<Clip> ExamHost::exam() const { return exam_.lock(); }

void ExamHost::loadExam() {
  stop();
  myLoader = std::make_shared<Loader>();
  myLoader->name = "myLoader";
  url = Request{term_->examModulePath()};
  myLoader->load(url.path);
  addChild(myLoader);
  // Completion always comes on a later tick, so attaching after the start loses nothing.
  myLoader->addEventListener(events::Complete, {this, "loadHandler"}, [this](Event& e) { loadHandler(e); });
}

void ExamHost::loadHandler(Event&) {
  auto myClip = myLoader ? myLoader->content() : nullptr;
  if (!myClip) return;
  addChild(myClip);  // takes it out of myLoader
  // Held weakly, so this member does not keep the clip alive and exam() gives null once it is
  // gone.
  exam_ = myClip;
  if (auto backk = myClip->findByName("backk"))
    backk->addEventListener(events::Touch, {this, "Hyper1"}, [this](Event& e) { Hyper1(e); });
}

void ExamHost::Hyper1(Event&) {
  if (auto* shell = dynamic_cast<Clip*>(parent())) shell->gotoAndStop(term_->termMenuLabel);
}

}  // namespace lumora
