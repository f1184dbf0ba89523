#pragma once
// A started shell on a test runtime, with stub exam modules in the package.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/subject_term.h"
#include "platform/sound.h"
#include "shell/subject_menu.h"
#include "shell/video_clip.h"
#include "stub_exam.h"
#include "test_support.h"

namespace lumora::testing {

class ShellTest : public ::testing::Test {
 protected:
  ShellTest();

  // Plays the opening to its end: the shell shows "Main".
  void finishOpening();
  // Touches the object found by path from the stage; fails the test when the
  // object is missing or something else takes the touch.
  void touch(const std::string& path);
  // From "Main": the term's subject, then its term button, then one tick for the load.
  void enterTerm(const SubjectTerm& term);
  std::shared_ptr<StubExam> exam() const;
  std::string screen() const { return shell->currentLabel(); }
  int vvFrame() const;
  // Every object in the stage tree.
  int liveObjects();
  NullSoundBackend& sounds();
  int permissionRequests() { return t->lifecycle().permissionRequests(); }

  TestRuntime t;
  std::shared_ptr<SubjectMenu> shell;
};

}  // namespace lumora::testing
