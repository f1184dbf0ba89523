#pragma once
// An exam module loaded the way the exam host loads it, on a device that holds
// the pool's content, with stub question pages.
#include <gtest/gtest.h>

#include <memory>

#include "common/content_files.h"
#include "common/mark_store.h"
#include "device_content.h"
#include "exam/exam_module.h"
#include "exam/exam_timeline.h"
#include "exam/exam_timer.h"
#include "stub_question.h"
#include "test_support.h"

namespace lumora::testing {

class ExamFixture {
 public:
  explicit ExamFixture(int pool = 0, bool withContent = true)
      : term(allSubjectTerms()[static_cast<std::size_t>(pool)]) {
    registerExamModules(t->modules());
    registerStubQuestions(t->modules());
    if (withContent) content.putAll(FirstStorageRoot, term);
    host = std::make_shared<Loader>();
    t->stage()->addChild(host);
  }

  // Loads the module; its first frame has run when this returns.
  ExamTimeline& open() {
    host->load(term.examModulePath());
    t->tick();
    exam = std::dynamic_pointer_cast<ExamTimeline>(host->content());
    if (!exam) throw std::runtime_error("the exam module did not load");
    return *exam;
  }
  // Opens the exam and lets the content check move it to the answer screen.
  ExamTimeline& begin() {
    open();
    t->tick();
    if (exam->currentFrame() != 2) throw std::runtime_error("the exam did not begin");
    return *exam;
  }

  DisplayObject* touch(const std::string& control) {
    auto c = exam->control(control);
    if (!c) throw std::runtime_error("no control " + control);
    return touchCentre(t.rt(), *c);
  }
  std::shared_ptr<StubQuestion> pageIn(const std::weak_ptr<Loader>& loader) const {
    auto l = loader.lock();
    return l ? std::dynamic_pointer_cast<StubQuestion>(l->content()) : nullptr;
  }
  std::shared_ptr<StubQuestion> page() const { return pageIn(exam->answerLoader()); }
  std::shared_ptr<StubQuestion> reviewPage() const { return pageIn(exam->reviewLoader()); }
  // Touches option k on the page shown (the page has to have loaded).
  void answer(int option) {
    auto p = page();
    if (!p) throw std::runtime_error("no page shown");
    touchCentre(t.rt(), *p->childByName("r_" + std::to_string(option)));
  }
  void next() {
    touch("nextq_btn");
    t->tick();
  }
  int slotQuestion(int slot) const {
    return parseQuestionId(exam->drawn()[static_cast<std::size_t>(slot - 1)], term.poolSize);
  }
  std::shared_ptr<ExamTimer> timer() const { return exam->control<ExamTimer>("TimeExam"); }
  std::shared_ptr<SharedStore> store() const { return openMarkStore(); }
  std::shared_ptr<Clip> clip(const std::string& n) const { return exam->control<Clip>(n); }
  std::string text(const std::string& n) const {
    auto f = exam->control<TextField>(n);
    return f ? f->text : std::string("<none>");
  }

  TestRuntime t;
  DeviceContent content{t};
  const SubjectTerm& term;
  std::shared_ptr<Loader> host;
  std::shared_ptr<ExamTimeline> exam;
};

}  // namespace lumora::testing
