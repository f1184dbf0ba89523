/*
 * Builds a question page's timeline from its pool's tables and handles the answering on it. The
 * constructor registers the label, the scripts and the child factories; openQuestion, on frame 1,
 * opens the mark store and then either locks the options and jumps to the feedback part or leaves
 * them open to touches. An accepted touch repaints the options and stores the choice and whether
 * it was right. Option 1 is the right answer throughout, and page::optionRow decides the row it is
 * shown in.
 */
#include "question/question_page.h"

#include <cmath>
#include <optional>
#include <string>

#include "common/mark_store.h"
#include "common/page_geometry.h"
#include "pools/loader_table.h"
#include "question/content_loader.h"

namespace lumora {
namespace {

constexpr int FramesFromStopToLabel = 4;
constexpr int FramesFromLabelToFeedbackLoader = 4;

std::string optionName(int k) { return "r_" + std::to_string(k); }

// A whole number stored under the key; absent, a text or a fraction gives none.
std::optional<std::int64_t> storedWhole(const SharedStore& store, const std::string& key) {
  auto v = store.get(key);
  if (!v) return std::nullopt;
  if (auto* i = std::get_if<std::int64_t>(&*v)) return *i;
  // A double counts when it is whole and below 1e15 in size: 2.0 gives 2, 2.5 gives nothing. The
  // bound keeps the cast inside std::int64_t, and isfinite drops NaN and the infinities.
  if (auto* d = std::get_if<double>(&*v); d && std::isfinite(*d) && std::trunc(*d) == *d && std::fabs(*d) < 1e15)
    return static_cast<std::int64_t>(*d);
  return std::nullopt;
}

}  // namespace

const std::vector<OptionHandler>& optionHandlers(int optionCount) {
  static const std::vector<OptionHandler> three{{"Funee_1", 1}, {"Funer_2", 2}, {"Funer_3", 3}};
  static const std::vector<OptionHandler> two{{"Funar_1", 1}, {"Funar_2", 2}};
  return optionCount == 3 ? three : two;
}

int QuestionPage::feedbackLabelFrame(const PageLayout& layout) { return layout.questionStop + FramesFromStopToLabel; }

// With questionStop 10 the label stands on frame 14 and the loader enters on frame 18.
int QuestionPage::feedbackLoaderFrame(const PageLayout& layout) {
  return feedbackLabelFrame(layout) + FramesFromLabelToFeedbackLoader;
}

QuestionPage::QuestionPage(const SubjectTerm& term, int question)
    : term_(term), question_(question), row_(pageRow(term, question)) {
  const PageLayout& layout = row_.layout;
  const int last = layout.feedbackStop;
  timeline().setTotalFrames(last);
  timeline().label(feedbackLabelFrame(layout), "feedback");
  timeline().script(1, [this] { openQuestion(); });
  timeline().script(layout.questionStop, [this] { endQuestionPart(); });
  timeline().script(layout.feedbackStop, [this] { endFeedbackPart(); });

  // Loaders first, so the options lie above the content's labels and take the touches.
  for (const LoaderRow& loader : loadersOf(term, question)) {
    const bool feedback = loader.role == LoaderRole::FeedbackContent;
    // The factory can run after this loop has ended, so it holds its own copy of the file and a
    // pointer to the pool, which must outlive the page.
    ContentFile file = loader.file;
    const SubjectTerm* pool = &term;
    timeline().place(feedback ? "feedbackContent" : "question", feedback ? feedbackLoaderFrame(layout) : 1, last,
                     [pool, file] { return std::make_shared<ContentLoader>(*pool, file); });
  }
  const int count = row_.optionCount;
  for (int k = 1; k <= count; ++k) {
    // k is the answer's identity and rowIndex its place: the letter follows the row, so option 1
    // reads "C" when it stands in row 2.
    int rowIndex = page::optionRow(question, k, count);
    timeline().place(optionName(k), 1, last, [rowIndex] {
      auto option = std::make_shared<AnswerOption>(std::string(1, static_cast<char>('A' + rowIndex)));
      option->x = page::RowX;
      option->y = page::rowY(rowIndex);
      return option;
    });
  }
}

std::shared_ptr<AnswerOption> QuestionPage::option(int k) const {
  return std::dynamic_pointer_cast<AnswerOption>(childByName(optionName(k)));
}

void QuestionPage::openQuestion() {
  so = openMarkStore();
  const int count = row_.optionCount;
  for (int k = 1; k <= count; ++k)
    if (auto o = option(k)) o->handCursor = true;

  // Review needs both the end mark and a stored choice from 1 to count.
  if (storedWhole(*so, ExamEndKey) == 1) {
    auto chosen = storedWhole(*so, choiceKey(question_));
    // One test per option; the stored value being one number, at most one holds.
    for (int k = 1; k <= count; ++k)
      if (chosen == k) showReview(k);
  }

  for (const OptionHandler& h : optionHandlers(count)) {
    auto o = option(h.option);
    if (!o) continue;
    int k = h.option;
    o->addEventListener(events::Touch, ListenerKey{this, h.name}, [this, k](Event&) { optionTouched(k); });
  }
}

void QuestionPage::showReview(int chosen) {
  review_ = true;
  const int count = row_.optionCount;
  for (int k = 1; k <= count; ++k) {
    auto o = option(k);
    if (!o) continue;
    o->handCursor = false;
    o->touchEnabled = false;
    // With option 3 chosen, option 1 shows as correct, 2 as neutral and 3 as wrong.
    if (k == 1) o->setState(OptionState::MarkedCorrect);
    else o->setState(k == chosen ? OptionState::MarkedWrong : OptionState::Neutral);
  }
  gotoAndPlay("feedback");
}

void QuestionPage::optionTouched(int k) {
  auto touched = option(k);
  if (!touched || !touched->touchEnabled) return;  // a locked option ignores touches
  for (int i = 1; i <= row_.optionCount; ++i)
    if (auto o = option(i)) o->setState(i == k ? OptionState::Chosen : OptionState::Neutral);
  // Both keys are written on each accepted touch, so a changed answer replaces the earlier pair: 1
  // after 3 turns the mark from 0 to 1.
  so->set(choiceKey(question_), std::int64_t{k});
  so->set(correctKey(question_), std::int64_t{k == 1 ? 1 : 0});
  so->flush();  // its outcome is not looked at: the keys stay in the live store either way
}

void QuestionPage::endQuestionPart() { stop(); }

void QuestionPage::endFeedbackPart() { stop(); }

}  // namespace lumora
