#pragma once
// The exam host of one term frame. Created each time the shell enters the
// frame, it loads the term's exam module from the app package, shows the
// module's main clip as its own child and adds Hyper1 to the module's back
// button, which returns the shell to the subject's term menu. Leaving the
// frame removes the host; the exam module goes with it, and with the
// module's scope everything it started (its countdown) ends.
//
// Children once loaded: the decoration shown while loading, myLoader (empty)
// and, above it, the exam module's main clip.
#include <memory>
#include <string>

#include "common/subject_term.h"
#include "platform/clip.h"
#include "platform/module_loader.h"

namespace lumora {

class ExamHost : public Clip {
 public:
  // The load request: a path in the app package.
  struct Request {
    std::string path;
  };

  explicit ExamHost(const SubjectTerm& term);

  const SubjectTerm& term() const { return *term_; }
  // The loaded exam module's main clip once the load is complete, else null.
  std::shared_ptr<Clip> exam() const;

  void loadExam();
  void loadHandler(Event& e);
  void Hyper1(Event& e);

  std::shared_ptr<Loader> myLoader;
  Request url;

 private:
  const SubjectTerm* term_;
  std::weak_ptr<Clip> exam_;
};

}  // namespace lumora
