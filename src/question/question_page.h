#pragma once
// The question page: the main timeline of a question module, one page logic
// for every question of every pool. A page differs from another only by its
// pool, its question number n and its PageTable row (option count, layout).
//
// Timeline: frame 1 runs openQuestion; the question part plays to the first
// stop frame (endQuestionPart); the feedback part runs from the label
// "feedback" to the last stop frame (endFeedbackPart). Children by name:
//   question         the question-content loader (file "Q<n>"), frames 1 to the last
//   feedbackContent  the feedback-content loader (file "Q<n>F"), only for a
//                    question of the pool's FeedbackSet, in the long feedback part
//   r_1, r_2, r_3    the answer options (r_3 only with three options), frames 1 to the last
// The page's only channel to the rest of the app is MarkStore.
#include <memory>
#include <vector>

#include "common/subject_term.h"
#include "platform/clip.h"
#include "platform/shared_store.h"
#include "pools/page_table.h"
#include "question/answer_option.h"

namespace lumora {

// The touch handler of an option: its name and the option it answers with.
struct OptionHandler {
  const char* name;
  int option;
};
// Funee_1, Funer_2, Funer_3 for three options; Funar_1, Funar_2 for two.
const std::vector<OptionHandler>& optionHandlers(int optionCount);

class QuestionPage : public Clip {
 public:
  QuestionPage(const SubjectTerm& term, int question);

  // Where the label "feedback" stands, a few frames after the first stop frame,
  // and where the feedback-content loader enters, a few frames after that.
  static int feedbackLabelFrame(const PageLayout& layout);
  static int feedbackLoaderFrame(const PageLayout& layout);

  const SubjectTerm& term() const { return term_; }
  int question() const { return question_; }
  int optionCount() const { return row_.optionCount; }
  const PageLayout& layout() const { return row_.layout; }
  // Decided once, by openQuestion.
  bool inReviewMode() const { return review_; }
  // r_<k>, while the page holds it.
  std::shared_ptr<AnswerOption> option(int k) const;

  // The page's handle on MarkStore, set by openQuestion.
  std::shared_ptr<SharedStore> so;

 private:
  void openQuestion();
  void endQuestionPart();
  void endFeedbackPart();
  void showReview(int chosen);
  void optionTouched(int k);

  const SubjectTerm& term_;
  int question_;
  PageRow row_;
  bool review_ = false;
};

}  // namespace lumora
