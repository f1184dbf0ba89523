/*
 * Builds a small clip with a page and two buttons and records what happens to it. The script of
 * frame 1 wires the buttons and starts the interval, while the static counters and the log outlive
 * each instance. registerStubExams puts a factory at each term's module path, so each run of it
 * makes a new instance.
 */
#include "stub_exam.h"

#include "common/subject_term.h"
#include "platform/display_nodes.h"
#include "platform/runtime.h"

namespace lumora::testing {

StubExam::StubExam(std::string p) : path(std::move(p)), serial(++made) {
  ++live;
  auto page = makeRect(880, 500, 0xFFFFFF);
  page->name = "page";
  page->x = 200;
  page->y = 150;
  addChild(page);
  auto back = makeRect(170, 90, 0x000000);
  back->name = "backk";
  back->x = 24;
  back->y = 18;
  addChild(back);
  auto exit = makeRect(170, 90, 0x000000);
  exit->name = "ExitBtn";
  exit->x = 1086;
  exit->y = 18;
  addChild(exit);
  timeline().script(1, [this] {
    stop();
    childByName("backk")->addEventListener(events::Touch, {this, "backFun"}, [this](Event&) { backFun(); });
    childByName("ExitBtn")->addEventListener(events::Touch, {this, "toExitApp"}, [](Event&) {
      Runtime::current().stores().open("mark_Data")->clear();
      Runtime::current().lifecycle().exit();
    });
    scope().setInterval(1000, [] { ++ticks; });
  });
}

StubExam::~StubExam() { --live; }

void StubExam::resetCounters() {
  live = made = ticks = 0;
  log.clear();
}

void StubExam::backFun() {
  Runtime::current().stores().open("mark_Data")->remove("varQ1");
  std::string label = "?";
  // The parent is the host and its parent the shell; the question mark stays when the stub hangs
  // anywhere else.
  if (auto* host = parent())
    if (auto* shell = dynamic_cast<Clip*>(host->parent())) label = shell->currentLabel();
  log.push_back("backFun on " + label);
}

void registerStubExams(ModuleRegistry& registry) {
  for (const auto& term : allSubjectTerms()) {
    std::string path = term.examModulePath();
    // The factory holds its own copy of path, because it runs after this loop has ended.
    registry.add(path, [path] { return std::make_shared<StubExam>(path); });
  }
}

}  // namespace lumora::testing
