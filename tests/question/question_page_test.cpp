// The question page: answer mode, review mode, the store keys and their
// flush, locked options, and the stop frames of every page of every pool.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <tuple>
#include <vector>

#include "common/page_geometry.h"
#include "common/theme.h"
#include "page_fixture.h"
#include "platform/atomic_file.h"

namespace lumora::testing {
namespace {

using States = std::vector<OptionState>;
// One-letter names keep the expected rows short: {R, W, N} reads as first option correct, second
// chosen wrongly, third untouched.
constexpr OptionState N = OptionState::Neutral;
constexpr OptionState C = OptionState::Chosen;
constexpr OptionState R = OptionState::MarkedCorrect;
constexpr OptionState W = OptionState::MarkedWrong;

States statesOf(const QuestionPage& page) {
  States s;
  // Options are numbered from 1, so entry 0 of the result belongs to option 1.
  for (int k = 1; k <= page.optionCount(); ++k) s.push_back(page.option(k)->state());
  return s;
}

class QuestionPageTest : public PageFixture {
 protected:
  // The store as its file on disk holds it; nullopt when there is no file.
  std::optional<std::map<std::string, StoreValue>> storeOnDisk() {
    // Reads the file itself rather than the store in memory, so only flushed values are seen. The
    // size is capped at 1 MiB.
    auto bytes = readFileWhole(store->file(), 1 << 20);
    if (!bytes) return std::nullopt;
    return decodeStore(std::string(bytes->begin(), bytes->end()));
  }
  void touchOption(QuestionPage& page, int k) {
    // Goes through the runtime's touch handling instead of calling a handler. The assertion fails
    // if no object took the touch, for example because the option is locked.
    DisplayObject* took = touchCentre(t.rt(), *page.option(k));
    ASSERT_NE(took, nullptr);
  }
};

// ---- answer mode

TEST_F(QuestionPageTest, OpensAnswerableWithNeutralOptionsAndStopsAtTheEndOfItsQuestionPart) {
  auto page = openPage(pool("Math_01"), 5);
  ASSERT_EQ(page->optionCount(), 3);
  EXPECT_FALSE(page->inReviewMode());
  EXPECT_EQ(statesOf(*page), (States{N, N, N}));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_TRUE(page->option(k)->handCursor);
    EXPECT_TRUE(page->option(k)->touchEnabled);
  }
  // One past the last option gives null rather than an error.
  EXPECT_EQ(page->option(4), nullptr);
  playToStop(*page);
  EXPECT_EQ(page->currentFrame(), 1750);
  EXPECT_FALSE(page->isPlaying());
  EXPECT_TRUE(store->data().empty()) << "a page writes nothing until it is touched";
}

// A touch and what it must leave behind. choice is the number of the touched option; correct is 1
// for option 1 and 0 for the others in these rows.
struct TouchCase {
  const char* pool;
  int question;
  int option;
  States states;
  std::int64_t choice;
  std::int64_t correct;
};

// GoogleTest finds this overload by the parameter's type and uses it to print the row when a test
// fails.
void PrintTo(const TouchCase& c, std::ostream* os) { *os << c.pool << " Q" << c.question << " option " << c.option; }

class TouchTable : public QuestionPageTest, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchTable, WritesBothKeysAndFlushesThemToDisk) {
  const auto& c = GetParam();
  auto page = openPage(pool(c.pool), c.question);
  touchOption(*page, c.option);
  EXPECT_EQ(statesOf(*page), c.states);
  // The keys differ by one underscore: for question 5, "varQ5" holds the choice and "varQ_5"
  // whether it was correct.
  EXPECT_EQ(store->getInt(choiceKey(c.question)), c.choice);
  EXPECT_EQ(store->getInt(correctKey(c.question)), c.correct);
  auto disk = storeOnDisk();
  // Must hold before the dereference below; it is empty when no file was written.
  ASSERT_TRUE(disk) << "the touch flushed the store";
  // The names are spelled out instead of using choiceKey() and correctKey(), so a change in those
  // helpers is noticed. Comparing the whole map also catches extra keys.
  std::map<std::string, StoreValue> expected{{"varQ" + std::to_string(c.question), c.choice},
                                             {"varQ_" + std::to_string(c.question), c.correct}};
  EXPECT_EQ(*disk, expected) << "exactly the two keys of the question";
  for (int k = 1; k <= page->optionCount(); ++k)
    EXPECT_TRUE(page->option(k)->touchEnabled) << "a touch leaves every option enabled";
}

INSTANTIATE_TEST_SUITE_P(Handlers, TouchTable,
                         ::testing::Values(TouchCase{"Math_01", 5, 1, {C, N, N}, 1, 1},   // Funee_1
                                           TouchCase{"Math_01", 5, 2, {N, C, N}, 2, 0},   // Funer_2
                                           TouchCase{"Math_01", 23, 3, {N, N, C}, 3, 0},  // Funer_3
                                           TouchCase{"Math_01", 27, 1, {C, N}, 1, 1},     // Funar_1
                                           TouchCase{"Math_02", 43, 2, {N, C}, 2, 0}));   // Funar_2

// Three options start with Funee_1 and two with Funar_1. The handler of option 2 therefore has a
// different name depending on how many options the page has.
TEST_F(QuestionPageTest, HandlersAreNamedByTheOptionCount) {
  std::vector<std::string> three, two;
  for (const auto& h : optionHandlers(3)) three.push_back(h.name);
  for (const auto& h : optionHandlers(2)) two.push_back(h.name);
  EXPECT_EQ(three, (std::vector<std::string>{"Funee_1", "Funer_2", "Funer_3"}));
  EXPECT_EQ(two, (std::vector<std::string>{"Funar_1", "Funar_2"}));
}

TEST_F(QuestionPageTest, EveryTouchOverwritesBothKeysAndFlushesAgain) {
  auto page = openPage(pool("Math_01"), 5);
  using Disk = std::map<std::string, StoreValue>;
  touchOption(*page, 1);
  EXPECT_EQ(storeOnDisk(), (Disk{{"varQ5", std::int64_t{1}}, {"varQ_5", std::int64_t{1}}}));
  // The change from option 1 to 2 must turn the correct key from 1 back to 0. A handler that wrote
  // only the choice would leave the old 1 standing.
  touchOption(*page, 2);
  EXPECT_EQ(statesOf(*page), (States{N, C, N}));
  EXPECT_EQ(storeOnDisk(), (Disk{{"varQ5", std::int64_t{2}}, {"varQ_5", std::int64_t{0}}}));

  // The same option again writes and flushes again: the file comes back.
  std::filesystem::remove(store->file());
  touchOption(*page, 2);
  EXPECT_EQ(storeOnDisk(), (Disk{{"varQ5", std::int64_t{2}}, {"varQ_5", std::int64_t{0}}}));
}

TEST_F(QuestionPageTest, TouchesCountFromFrameOneAndNeverMoveThePage) {
  auto page = openPage(pool("Math_02"), 10);
  // A few frames in, far before the stop at 1750, so the options are proved to work while the page
  // still plays.
  t->runFrames(3);
  int frame = page->currentFrame();
  touchOption(*page, 3);
  EXPECT_EQ(page->currentFrame(), frame);
  EXPECT_EQ(store->getInt("varQ10"), 3);
  playToStop(*page);
  EXPECT_EQ(page->currentFrame(), 1750);
  // Changes of mind after the stop, with a repeated option among them. The last touch, option 3,
  // decides the stored value.
  for (int k : {1, 2, 1, 3}) touchOption(*page, k);
  t->runFrames(50);
  EXPECT_EQ(page->currentFrame(), 1750) << "the page stays on its stop frame";
  EXPECT_EQ(store->getInt("varQ10"), 3);
}

TEST_F(QuestionPageTest, APageShownAgainShowsNoSignOfTheStoredAnswer) {
  // An answer without the end mark, as when a student pages back during the exam. The options stay
  // neutral because only review mode turns stored answers into marks.
  store->set("varQ5", std::int64_t{2});
  store->set("varQ_5", std::int64_t{0});
  auto page = openPage(pool("Math_01"), 5);
  EXPECT_EQ(statesOf(*page), (States{N, N, N}));
  EXPECT_FALSE(page->inReviewMode());
  EXPECT_EQ(store->getInt("varQ5"), 2) << "the keys stay as they are until the next touch";
}

// The keys hold the question number but not the pool, so a store serves one exam at a time.
TEST_F(QuestionPageTest, TheSameQuestionNumberOfAnotherPoolSharesTheKeys) {
  auto page = openPage(pool("Scienc_02"), 5);
  touchOption(*page, 2);
  EXPECT_EQ(store->getInt("varQ5"), 2);
  EXPECT_EQ(store->getInt("varQ_5"), 0);
}

// ---- review mode

struct ReviewCase {
  const char* pool;
  int question;
  std::int64_t choice;
  States states;
};

void PrintTo(const ReviewCase& c, std::ostream* os) { *os << c.pool << " Q" << c.question << " answered " << c.choice; }

class ReviewTable : public QuestionPageTest, public ::testing::WithParamInterface<ReviewCase> {};

TEST_P(ReviewTable, MarksTheAnswersLocksTheOptionsAndPlaysTheFeedbackPart) {
  const auto& c = GetParam();
  // The page reads the store when it starts, so the finished exam has to be in place first.
  finishedWithAnswer(c.question, c.choice);
  auto page = openPage(pool(c.pool), c.question);
  EXPECT_TRUE(page->inReviewMode());
  EXPECT_EQ(statesOf(*page), c.states);
  // Already true before any frame has run: start() itself moves the page past its question part to
  // the feedback label.
  EXPECT_EQ(page->currentFrame(), QuestionPage::feedbackLabelFrame(page->layout())) << "moved on frame 1";
  for (int k = 1; k <= page->optionCount(); ++k) {
    EXPECT_FALSE(page->option(k)->handCursor);
    EXPECT_FALSE(page->option(k)->touchEnabled);
  }
  playToStop(*page);
  // Taken from the layout because the rows use different ones. Question 26 of Math_01 stops at
  // 3486, while question 23 stops at 2082.
  EXPECT_EQ(page->currentFrame(), page->layout().feedbackStop);
  EXPECT_EQ(statesOf(*page), c.states) << "the states hold through the feedback part";

  // Locked options take no touch: no state, no key, no flush.
  auto before = store->data();
  // The result of the touch is left unchecked here, since a locked option need not take it. What
  // counts is that nothing changes.
  for (int k = 1; k <= page->optionCount(); ++k) touchCentre(t.rt(), *page->option(k));
  EXPECT_EQ(statesOf(*page), c.states);
  EXPECT_EQ(store->data(), before);
  // finishedWithAnswer() only sets values in memory, so a file could only come from a flush by the
  // page.
  EXPECT_FALSE(std::filesystem::exists(store->file())) << "nothing was flushed";
}

INSTANTIATE_TEST_SUITE_P(StoredAnswers, ReviewTable,
                         ::testing::Values(ReviewCase{"Math_01", 5, 1, {R, N, N}},
                                           ReviewCase{"Math_01", 5, 2, {R, W, N}},
                                           ReviewCase{"Math_01", 5, 3, {R, N, W}},
                                           ReviewCase{"Math_01", 23, 3, {R, N, W}},
                                           ReviewCase{"Math_01", 27, 1, {R, N}},
                                           ReviewCase{"Math_01", 26, 2, {R, W}},
                                           ReviewCase{"SocialStudies_02", 1, 2, {R, W}}));

// Stores that do not give review mode: the page opens answerable and plays its question part.
struct AnswerModeCase {
  const char* what;
  // nullopt leaves the key out of the store altogether, which is a different case from a stored 0.
  std::optional<StoreValue> end;
  std::optional<StoreValue> choice;
  int question;  // of Mathematics term 1: 5 has three options, 27 two
};

void PrintTo(const AnswerModeCase& c, std::ostream* os) { *os << c.what; }

class StaysAnswerable : public QuestionPageTest, public ::testing::WithParamInterface<AnswerModeCase> {};

TEST_P(StaysAnswerable, OpensInAnswerMode) {
  const auto& c = GetParam();
  if (c.end) store->set(ExamEndKey, *c.end);
  if (c.choice) store->set(choiceKey(c.question), *c.choice);
  auto page = openPage(pool("Math_01"), c.question);
  EXPECT_FALSE(page->inReviewMode()) << c.what;
  for (int k = 1; k <= page->optionCount(); ++k) {
    EXPECT_EQ(page->option(k)->state(), N) << c.what;
    EXPECT_TRUE(page->option(k)->touchEnabled) << c.what;
  }
  playToStop(*page);
  EXPECT_EQ(page->currentFrame(), 1750) << c.what;
  // Option 2 exists with two options as well as with three, so the same touch fits every row.
  touchOption(*page, 2);
  EXPECT_EQ(store->getInt(choiceKey(c.question)), 2) << "an answer given now is written like any other";
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StaysAnswerable,
    ::testing::Values(AnswerModeCase{"exam running, answer stored", std::nullopt, std::int64_t{1}, 5},
                      AnswerModeCase{"finished, no answer", std::int64_t{1}, std::nullopt, 5},
                      AnswerModeCase{"finished, answer 0", std::int64_t{1}, std::int64_t{0}, 5},
                      AnswerModeCase{"finished, 4 on three options", std::int64_t{1}, std::int64_t{4}, 5},
                      AnswerModeCase{"finished, 3 on two options", std::int64_t{1}, std::int64_t{3}, 27},
                      AnswerModeCase{"finished, answer is a text", std::int64_t{1}, std::string("1"), 5},
                      AnswerModeCase{"finished, answer is a fraction", std::int64_t{1}, 1.5, 5},
                      AnswerModeCase{"end mark 2", std::int64_t{2}, std::int64_t{1}, 5},
                      AnswerModeCase{"end mark is a text", std::string("1"), std::int64_t{1}, 5}));

// The store can hold numbers as integers or reals. 1.0 and 2.0 must count as 1 and 2, whereas the
// fraction 1.5 in the table above is refused.
TEST_F(QuestionPageTest, AWholeNumberStoredAsARealStillCounts) {
  store->set(ExamEndKey, 1.0);
  store->set("varQ5", 2.0);
  auto page = openPage(pool("Math_01"), 5);
  EXPECT_TRUE(page->inReviewMode());
  EXPECT_EQ(statesOf(*page), (States{R, W, N}));
}

TEST_F(QuestionPageTest, AnAnswerModePageStaysAnswerableWhenTheExamFinishesMeanwhile) {
  auto page = openPage(pool("Math_01"), 5);
  // Set after the page has started. The mode is fixed at that point, so the page must neither jump
  // to its feedback part nor lock its options.
  finishedWithAnswer(5, 2);
  playToStop(*page);
  EXPECT_FALSE(page->inReviewMode());
  EXPECT_EQ(page->currentFrame(), 1750);
  touchOption(*page, 1);
  EXPECT_EQ(store->getInt("varQ5"), 1);
}

TEST_F(QuestionPageTest, OptionsStandInTheirRowsWithTheRowsBadge) {
  // A mix of pages with three options and with two, and consecutive numbers, because the row of an
  // option depends on the question as well as on the option.
  for (int question : {5, 6, 7, 27, 28}) {
    auto page = openPage(pool("Math_01"), question);
    std::set<double> ys;
    for (int k = 1; k <= page->optionCount(); ++k) {
      auto o = page->option(k);
      // The row where the option stands, which need not equal its number. Place and badge letter
      // both have to follow it.
      int row = page::optionRow(question, k, page->optionCount());
      EXPECT_EQ(o->x, page::RowX);
      EXPECT_EQ(o->y, page::rowY(row));
      // Rows count from 0, so row 0 carries "A" and row 2 carries "C", whichever option stands
      // there.
      EXPECT_EQ(findAs<TextField>(*o, "letter")->text, std::string(1, static_cast<char>('A' + row)));
      // Options sharing a row would add the same height twice and leave the set smaller than the
      // option count.
      ys.insert(o->y);
    }
    EXPECT_EQ(ys.size(), static_cast<std::size_t>(page->optionCount())) << "one row each";
    // The loop opens the next page on the same stage, so this one is taken off first.
    page->parent()->removeChild(*page);
  }
}

// Collects for each state the mark, the word, the border width and whether the badge is filled.
// Four different combinations mean that the states can be told apart without relying on the hue.
TEST_F(QuestionPageTest, TheFourStatesLookDifferentWithoutColour) {
  AnswerOption option("A");
  option.start();
  std::set<std::tuple<std::string, std::string, double, bool>> looks;
  for (auto s : {N, C, R, W}) {
    option.setState(s);
    EXPECT_EQ(option.state(), s);
    EXPECT_FALSE(option.isPlaying());
    auto border = findAs<Shape>(option, "border");
    auto badge = findAs<Shape>(option, "badge");
    // The badge only counts as filled or not. Its actual colour is left out on purpose, since two
    // states that differ in colour alone must fail.
    looks.insert({findAs<TextField>(option, "mark")->text, findAs<TextField>(option, "word")->text,
                  border->strokeWidth, badge->fill != theme::Panel});
  }
  EXPECT_EQ(looks.size(), 4u);
}

// ---- the stop frames of every page of every pool

// Plays a page's own timeline without the frame loop, until it stops.
void playAlone(QuestionPage& page) {
  // Calls advance() directly, which spares the full frame loop for the many pages below. The bound
  // ends the loop for a page that does not stop.
  for (int i = 0; i < 4000 && page.isPlaying(); ++i) page.advance();
}

TEST_F(QuestionPageTest, EveryPageStopsAtItsLayoutsFramesInBothModes) {
  int pages = 0;
  for (const auto& term : allSubjectTerms()) {
    for (int n = 1; n <= term.poolSize; ++n) {
      SCOPED_TRACE(std::string(term.serverFolder) + " Q" + std::to_string(n));
      const PageRow row = pageRow(term, n);
      const int label = QuestionPage::feedbackLabelFrame(row.layout);
      // The label lies strictly between the two stops. Otherwise answer mode would run into the
      // feedback part, or review would start at or beyond its end.
      EXPECT_GT(label, row.layout.questionStop);
      EXPECT_LT(label, row.layout.feedbackStop);

      // Removes the finished exam that the previous round stored, which could otherwise put the
      // answering page into review.
      store->clear();
      // Not added to the stage, so the frame loop does not advance it as well.
      QuestionPage answering(term, n);
      answering.start();
      EXPECT_EQ(answering.optionCount(), row.optionCount);
      playAlone(answering);
      EXPECT_EQ(answering.currentFrame(), row.layout.questionStop);
      EXPECT_EQ(answering.childByName("feedbackContent"), nullptr) << "never reached in answer mode";
      EXPECT_NE(answering.childByName("question"), nullptr);

      // The last option's number is valid whatever the option count is, so the page is sure to
      // open in review.
      finishedWithAnswer(n, row.optionCount);
      QuestionPage reviewing(term, n);
      reviewing.start();
      EXPECT_TRUE(reviewing.inReviewMode());
      playAlone(reviewing);
      EXPECT_EQ(reviewing.currentFrame(), row.layout.feedbackStop);
      EXPECT_NE(reviewing.childByName("question"), nullptr) << "the question stays shown in review";
      EXPECT_EQ(reviewing.childByName("feedbackContent") != nullptr, term.hasFeedback(n));
      // The long layout and the feedback content belong together in both directions: neither may
      // occur without the other.
      EXPECT_EQ(row.layout == LongFeedbackLayout, term.hasFeedback(n));
      ++pages;
    }
  }
  // Guards against a loop that silently skips pages. The sum is 317, one for every question of the
  // six pools.
  EXPECT_EQ(pages, 34 + 43 + 60 * 4);
}

// Stop frames written out by hand, so they do not depend on the layout constants that the test
// above compares with.
struct LayoutCase {
  const char* pool;
  int question;
  int questionStop;
  int feedbackStop;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.pool << " Q" << c.question; }

class LayoutTable : public QuestionPageTest, public ::testing::WithParamInterface<LayoutCase> {};

// Covers what playAlone() leaves out: the page on the stage, driven by the runtime's frame loop.
TEST_P(LayoutTable, PlaysOnTheFrameLoopToItsStops) {
  const auto& c = GetParam();
  auto answering = openPage(pool(c.pool), c.question);
  playToStop(*answering);
  EXPECT_EQ(answering->currentFrame(), c.questionStop);
  // Further frames must not move a page that has stopped.
  t->runFrames(10);
  EXPECT_EQ(answering->currentFrame(), c.questionStop);
  // Clears the stage, so that the review page below is the only one there.
  answering->parent()->removeChild(*answering);

  // Choice 1 is valid for two options and for three, so each row opens in review.
  finishedWithAnswer(c.question, 1);
  auto reviewing = openPage(pool(c.pool), c.question);
  playToStop(*reviewing);
  EXPECT_EQ(reviewing->currentFrame(), c.feedbackStop);
  t->runFrames(10);
  EXPECT_EQ(reviewing->currentFrame(), c.feedbackStop);
}

INSTANTIATE_TEST_SUITE_P(Layouts, LayoutTable,
                         ::testing::Values(LayoutCase{"Math_01", 1, 1750, 1830},     // StandardLayout
                                           LayoutCase{"Math_01", 24, 1750, 3486},    // LongFeedbackLayout
                                           LayoutCase{"Math_01", 23, 2002, 2082},    // ExtendedLayout
                                           LayoutCase{"Scienc_01", 49, 1736, 1816},  // ShortenedLayout
                                           LayoutCase{"Math_02", 23, 1750, 1830}));

}  // namespace
}  // namespace lumora::testing
