#pragma once
// A stand-in for an exam module: the main timeline holds backk (clears the
// answer store, as the real exam's own back handler does) and ExitBtn, and
// runs a one-second interval counting ticks, so tests see when the module's
// scope ends. Static counters track how many instances exist.
#include <string>
#include <vector>

#include "platform/clip.h"
#include "platform/module_loader.h"

namespace lumora::testing {

class StubExam : public Clip {
 public:
  explicit StubExam(std::string path);
  ~StubExam() override;

  static void resetCounters();
  static inline int live = 0;   // instances now in existence
  static inline int made = 0;   // instances ever made
  static inline int ticks = 0;  // interval ticks of all instances
  // "backFun on <shell label>": the label the shell showed when the exam's own handler ran.
  static inline std::vector<std::string> log;

  const std::string path;
  const int serial;

 private:
  void backFun();
};

// Registers a stub at every term's exam module path.
void registerStubExams(ModuleRegistry& registry);

}  // namespace lumora::testing
