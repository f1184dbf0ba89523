#pragma once
// The exam timeline: the main clip of every exam module, one definition over
// the pool size. It keeps one exam's state, which only its own scripts and
// handlers change, and shows the exam's four screens as its frames:
//   1 StartScreen    prepareExam   the draw; the content downloader checks the device
//   2 AnswerScreen   beginExam     the 20 questions one at a time, the countdown
//   3 ResultsScreen  showResults   score, grade and the 20 result rows
//   4 ReviewScreen   showReview    one question again, in review
// The exam and the question pages share nothing but MarkStore.
#include <memory>
#include <string>
#include <vector>

#include "common/subject_term.h"
#include "exam/module_request.h"
#include "platform/clip.h"
#include "platform/module_loader.h"
#include "platform/shared_store.h"

namespace lumora {

class ExamTimer;
class ContentDownloader;

class ExamTimeline : public Clip {
 public:
  static constexpr int DrawSize = 20;

  explicit ExamTimeline(const SubjectTerm& term);
  const SubjectTerm& term() const { return term_; }

  // ---- one exam's state, as the screens left it (prepareExam resets it)
  const std::shared_ptr<SharedStore>& store() const { return so; }
  const std::vector<std::string>& reorderedPool() const { return arrAllQ; }
  const std::vector<std::string>& drawn() const { return ArrTwentyQ; }
  int drawCopies() const { return i; }
  int shownIndex() const { return currentq; }
  bool finished() const { return cont == 1; }
  const std::string& reviewId() const { return loadme; }
  int countdownMinutes() const { return dispMins; }
  int countdownSeconds() const { return dispSecs; }
  const std::vector<int>& marks() const { return MarkQ; }
  const std::weak_ptr<Loader>& answerLoader() const { return myLoader; }
  const ModuleRequest& firstRequest() const { return url; }
  const std::weak_ptr<Loader>& reviewLoader() const { return myLoader2; }
  const ModuleRequest& reviewRequest() const { return url2; }

  // The countdown keeps its minutes and seconds here.
  void setCountdown(int minutes, int seconds);
  // The one ending of an exam, by the finish button or the time-out: varQEnd
  // written (unflushed), cont 1, the step buttons' update and the countdown
  // stopped, and the results shown.
  void finishExam();

  // ---- frame scripts
  void prepareExam();
  void beginExam();
  void showResults();
  void showReview();

  // ---- every screen
  void backFun();
  void toExitApp();
  void gorep();
  int randomize(const std::string& a, const std::string& b);

  // ---- answer screen
  void funbtn_1();
  void funbtn_2();
  void nextq();
  void prevq();
  void increment();
  void go_ex();

  // ---- results and review
  void restAll();
  void goe(int row);  // goe1 to goe20: row is 1 to 20
  void go_bck();

  // The request for the question module of a QuestionId of this pool.
  ModuleRequest questionRequest(const std::string& id) const;
  // The name of the exam module's question folder, as the step lines show it.
  std::string questionFolderName() const;
  // The start screen's downloader while frame 1 shows it, else null.
  std::shared_ptr<ContentDownloader> downloader() const;

  template <class T = DisplayObject>
  std::shared_ptr<T> control(const std::string& n) const {
    return std::dynamic_pointer_cast<T>(childByName(n));
  }

 private:
  void wireExamButtons();
  void clearStore();
  void detachIncrement();
  void step(const char* line, bool canMove, int delta);
  void placeScreens();

  // One exam's state, under the names the screens' scripts give it.
  std::shared_ptr<SharedStore> so;        // MarkStore
  std::vector<std::string> arrAllQ;       // the pool's ids, reordered by the draw
  std::vector<std::string> ArrTwentyQ;    // the drawn ids; entry k-1 is slot k
  int i = 0;                              // the draw's copy counter
  int currentq = 0;                       // the slot shown on the answer screen, 0 to 19
  int cont = 0;                           // 1 once this exam has been finished
  std::string loadme;                     // the id to review; empty for none
  int dispMins = 0, dispSecs = 0;         // the countdown's minutes and seconds
  std::vector<int> MarkQ;                 // MarkQ[n], n = 1..PoolSize: 1 when the last answer was correct
  std::weak_ptr<Loader> myLoader;         // the answer screen's loader, inside mc
  ModuleRequest url;                      // its first request
  std::weak_ptr<Loader> myLoader2;        // the review screen's loader, inside mc1
  ModuleRequest url2;                     // its request

  const SubjectTerm& term_;
  std::weak_ptr<ExamTimer> finishedTimer_;  // the countdown that Finshed acts on
};

}  // namespace lumora
