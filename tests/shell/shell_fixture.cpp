/*
 * Starts the shell on a test runtime with stub exams behind it, and gives tests their ways to act
 * on it and read it. The constructor leaves the shell on the opening; finishOpening brings it to
 * Main, from which touch and enterTerm move on. Touches go in as stage coordinates and so pass
 * through the runtime's hit test, which touch consults first to be sure that the wanted control
 * would get them.
 */
#include "shell_fixture.h"

#include "app/start_app.h"
#include "platform/display_object.h"
#include "shell/exam_host.h"
#include "shell/opening_clip.h"
#include "shell/shell_module.h"

namespace lumora::testing {

ShellTest::ShellTest() {
  // The counters are static and outlive a test, so each test has to start them at zero.
  StubExam::resetCounters();
  registerShellModule(t->modules());
  registerStubExams(t->modules());
  EXPECT_TRUE(startEntryModule(t.rt(), ShellModulePath));
  if (!t->stage()->children().empty())
    shell = std::dynamic_pointer_cast<SubjectMenu>(t->stage()->children().front());
  EXPECT_NE(shell, nullptr) << "the shell module's root is a SubjectMenu";
}

void ShellTest::finishOpening() {
  // The opening starts on frame 1 at start-up and moves the shell on as it enters its frame 195.
  t->runFrames(OpeningClip::LastShownFrame - 1);
  ASSERT_EQ(screen(), "Main");
}

void ShellTest::touch(const std::string& path) {
  auto obj = findPath(*t->stage(), path);
  ASSERT_NE(obj, nullptr) << path << " is not shown";
  auto b = obj->globalBounds();
  ASSERT_TRUE(b.has_value()) << path << " draws nothing";
  double x = b->x + b->w / 2, y = b->y + b->h / 2;
  // Checked before the touch: the touch may take the control and its parents off the screen.
  DisplayObject* hit = t->hitTest(x, y);
  bool inside = false;
  // The hit may be a child of the control, such as its label, so its parents are climbed too.
  for (DisplayObject* o = hit; o; o = o->parent())
    if (o == obj.get()) inside = true;
  ASSERT_TRUE(inside) << "a touch at the centre of " << path << " would go to '" << (hit ? hit->name : "") << "'";
  t->touch(x, y);
}

void ShellTest::enterTerm(const SubjectTerm& term) {
  touch(term.termMenuLabel);
  touch(term.termFrameLabel);
  t->tick();
}

std::shared_ptr<StubExam> ShellTest::exam() const {
  auto host = std::dynamic_pointer_cast<ExamHost>(shell->childByName("examHost"));
  return host ? std::dynamic_pointer_cast<StubExam>(host->exam()) : nullptr;
}

int ShellTest::vvFrame() const {
  // Frames count from 1, so 0 is free to stand for no vv.
  auto v = shell->vv();
  return v ? v->currentFrame() : 0;
}

int ShellTest::liveObjects() {
  int n = 0;
  forEachInTree(*t->stage(), [&](DisplayObject&) { ++n; });
  return n;
}

NullSoundBackend& ShellTest::sounds() { return dynamic_cast<NullSoundBackend&>(t->sound().backend()); }

}  // namespace lumora::testing
