// Leaving an exam: repeat (store cleared, a new draw, back at slot 1), the
// exam's back button from each screen (store cleared, the term menu), its exit
// button (store cleared, the run ends) and, as the contrast, the shell's exit
// and a run that simply ends, both of which leave the answers in the store.
#include <filesystem>
#include <fstream>
#include <tuple>

#include "device_content.h"
#include "display_query.h"
#include "exam_road.h"
#include "question_bank.h"
#include "results_expectations.h"

namespace lumora::e2e {
namespace {

constexpr std::uint64_t Seed = 11;
const std::string Request = "[object ModuleRequest]";

// The draw line among the lines, split; empty when there is none.
std::vector<std::string> drawIn(const std::vector<std::string>& lines) {
  // A line is taken for the draw when it splits into exactly 20 ids; the first such line wins.
  // Callers check the size for 20, so an empty result fails there with a message.
  for (const auto& l : lines)
    if (splitDraw(l).size() == 20) return splitDraw(l);
  return {};
}

// The whole store after a single answer: option 2 gives varQ with the question's number = 2 and
// varQ_ with the number = 0. varQEnd is not in it, so a finished exam has to add it.
Json answerStore(const std::string& id, int option) {
  Json j = Json::object();
  recordAnswer(j, questionNumber(id), option);
  return j;
}

class RepeatTest : public AppTest, public ::testing::WithParamInterface<MathTerm> {};

TEST_P(RepeatTest, ClearsTheStoreAndStartsAgainWithANewDrawAtSlot1) {
  const MathTerm& term = GetParam();
  DeviceContent(dataDir()).place(StorageRoot::First, term);
  const auto& draw = drawFor(term, Seed);
  AppScript s;
  ExamRoad road(s);
  road.toAnswerScreen(term);
  road.answer(1);
  road.next();
  road.answer(2);
  road.finish();
  // Also closes off the lines that finishing wrote, so that linesBefore(cleared) holds those of
  // the repeat alone.
  Checkpoint finished = s.store();
  road.repeat();
  Checkpoint cleared = s.store();
  Checkpoint start = s.dump();
  // One frame is enough because the content is in place; the start screen can only be seen in the
  // dump before it.
  s.frames(1);
  Checkpoint answering = s.dump();
  road.waitForPage();
  Checkpoint page = s.dump();
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  EXPECT_EQ(out.at(finished).value("varQEnd", 0), 1);
  EXPECT_EQ(out.at(cleared), Json::object());
  ASSERT_EQ(out.linesBefore(cleared).size(), 1u) << "repeat writes the new draw and nothing else";
  const auto newDraw = drawIn(out.linesBefore(cleared));
  ASSERT_EQ(newDraw.size(), 20u) << out.linesBefore(cleared)[0];
  // drawFor gives the first draw of a run with this seed; the repeat comes later in the same run
  // and has to differ from it.
  EXPECT_NE(newDraw, draw);

  EXPECT_EQ(ScreenView(out.at(start)).examFrame(), 1);
  ScreenView again(out.at(answering));
  EXPECT_EQ(again.examFrame(), 2) << "one tick after the start screen shows";
  EXPECT_EQ(out.linesBefore(answering), std::vector<std::string>{Request});
  EXPECT_EQ(again.examText("NP/label"), "1 / 20");
  EXPECT_EQ(again.examText("TimeExam/timerDisplay"), "30:00");
  PageView first = ScreenView(out.at(page)).page("mc");
  EXPECT_EQ(first.questionText(), bankQuestion(term, questionNumber(newDraw[0])).question);
  // State 1 is an option that is untouched and can be answered, so no mark of the first round is
  // carried over.
  for (int o = 1; o <= first.optionCount(); ++o) EXPECT_EQ(first.optionState(o), 1);
}

INSTANTIATE_TEST_SUITE_P(BothTerms, RepeatTest, ::testing::ValuesIn(mathTerms()), termName);

// The exam's frames 2, 3 and 4, in the order in which the road passes them.
enum class Screen { Answer, Results, Review };

std::string screenName(Screen s) { return s == Screen::Answer ? "Answer" : s == Screen::Results ? "Results" : "Review"; }

// After answering slot 1 with option 1, on to the screen to leave from.
void answerThenReach(ExamRoad& road, const MathTerm& term, Screen screen) {
  road.toAnswerScreen(term);
  road.answer(1);
  // The steps build on each other: Review also has to finish first, as rows are opened from the
  // results. Row 1 is the slot just answered, so it opens in review.
  if (screen != Screen::Answer) road.finish();
  if (screen == Screen::Review) road.openRow(1);
}

class ExamBackTest : public AppTest, public ::testing::WithParamInterface<std::tuple<MathTerm, Screen>> {};

TEST_P(ExamBackTest, ClearsTheStoreReturnsToMathematicsAndTheTermOpensAnew) {
  const auto& [term, screen] = GetParam();
  DeviceContent(dataDir()).place(StorageRoot::First, term);
  const auto& draw = drawFor(term, Seed);
  AppScript s;
  ExamRoad road(s);
  answerThenReach(road, term, screen);
  Checkpoint answered = s.store();
  road.examBack();
  // Taken before the term is opened again, because the start of an exam clears the store too and
  // would hide a back button that did not.
  Checkpoint cleared = s.store();
  Checkpoint menu = s.dump();
  s.touch(term.termButton).frames(1);
  Checkpoint reopened = s.dump();
  s.frames(1);
  road.waitForPage();
  Checkpoint answering = s.dump();
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  EXPECT_EQ(out.at(answered).value("varQ" + draw[0].substr(1), 0), 1);
  EXPECT_EQ(out.at(cleared), Json::object());
  ScreenView back(out.at(menu));
  EXPECT_EQ(back.shellFrame(), 3);
  EXPECT_EQ(back.shellLabel(), "Mathematics");
  EXPECT_FALSE(back.examShown());
  // Frame 1 is no clip: the term menu was already shown once in this run, and only the first
  // showing plays it.
  EXPECT_EQ(back.videoFrame(), 1);

  const auto newDraw = drawIn(out.linesBefore(reopened));
  ASSERT_EQ(newDraw.size(), 20u) << "the term opens a new exam with a draw of its own";
  EXPECT_NE(newDraw, draw);
  EXPECT_EQ(ScreenView(out.at(reopened)).examFrame(), 1);
  ScreenView fresh(out.at(answering));
  EXPECT_EQ(fresh.examFrame(), 2);
  PageView page = fresh.page("mc");
  EXPECT_EQ(page.questionText(), bankQuestion(term, questionNumber(newDraw[0])).question);
  // Slot 1 was answered with option 1 in the exam that was left, so state 1 here shows that
  // nothing of it remains.
  EXPECT_EQ(page.optionState(1), 1);
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ExamBackTest,
                         ::testing::Combine(::testing::ValuesIn(mathTerms()),
                                            ::testing::Values(Screen::Answer, Screen::Results, Screen::Review)),
                         [](const auto& p) {
                           return std::get<0>(p.param).pool + "_" + screenName(std::get<1>(p.param));
                         });

class LeavingTest : public AppTest {};

TEST_F(LeavingTest, TheStartScreenHasClearedWhatAnEarlierRunLeftAndBackWorksThere) {
  const MathTerm& term = mathTerm1();
  DeviceContent(dataDir()).place(StorageRoot::First, term);
  AppScript first;
  ExamRoad(first).toAnswerScreen(term);
  ExamRoad(first).answer(1);
  ASSERT_TRUE(ranToEnd(run(first, Seed), first));

  std::filesystem::remove_all(dataDir() / "device");  // the next exam stays on its start screen
  AppScript s;
  ExamRoad road(s);
  road.throughOpening();
  road.chooseMathematics();
  road.openTerm(term);
  s.frames(2);
  // Read before the back button, which clears the store as well and would hide what the start did.
  Checkpoint left = s.store();
  Checkpoint start = s.dump();
  road.examBack();
  Checkpoint cleared = s.store();
  Checkpoint menu = s.dump();
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  EXPECT_EQ(out.at(left), Json::object()) << "an exam starts from an empty store";
  ScreenView screen(out.at(start));
  EXPECT_EQ(screen.examFrame(), 1);
  EXPECT_TRUE(screen.examShows("bt"));
  for (const char* hidden : {"lo1", "ww", "prog"}) {
    // examAny also finds what is hidden, and the check for null comes first because the next line
    // reads through the pointer. A missing visible entry counts as shown and fails.
    ASSERT_NE(screen.examAny(hidden), nullptr) << hidden;
    EXPECT_FALSE(screen.examAny(hidden)->value("visible", true)) << hidden << " is hidden on the start screen";
  }
  EXPECT_EQ(out.at(cleared), Json::object());
  EXPECT_EQ(ScreenView(out.at(menu)).shellLabel(), "Mathematics");
}

// Where the app keeps MarkStore ("mark_Data" at "/") in its private storage.
std::filesystem::path markStoreFile(const std::filesystem::path& dataDir) {
  // %2F is / in percent-encoding, which lets the path be a single directory name.
  return dataDir / "app" / "stores" / "%2F" / "mark_Data.json";
}

// The store file an exam leaves when the app is killed during it, written
// before start-up: every pool question answered right, and finished.
TEST_F(LeavingTest, AnExamAfterAKilledOneStartsCleanAndScoresAtMostTwenty) {
  const MathTerm& term = mathTerm2();
  DeviceContent(dataDir()).place(StorageRoot::First, term);
  Json killed = Json::object();
  // If these marks were kept, the score would count the whole pool and not just the one answer
  // given below.
  for (int n = 1; n <= term.poolSize; ++n) recordAnswer(killed, n, 1);
  killed["varQEnd"] = 1;
  // An ofstream creates the file but not its directories. The unnamed stream on the next line is
  // closed at the end of its statement, so the file is complete before the app starts.
  std::filesystem::create_directories(markStoreFile(dataDir()).parent_path());
  std::ofstream(markStoreFile(dataDir())) << killed.dump();

  AppScript s;
  ExamRoad road(s);
  road.throughOpening();
  Checkpoint before = s.store();
  road.chooseMathematics();
  road.openTerm(term);
  road.waitForPage();
  Checkpoint begun = s.store();
  Checkpoint answering = s.dump();
  road.answer(1);
  s.store();  // the results' lines come after this checkpoint
  road.finish();
  Checkpoint results = s.dump();
  Checkpoint finished = s.store();
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  EXPECT_EQ(out.at(before), killed) << "the app reads the file the killed exam left";
  EXPECT_EQ(out.at(begun), Json::object()) << "the exam's start cleared it";
  PageView page = ScreenView(out.at(answering)).page("mc");
  ASSERT_TRUE(page.loaded());
  for (int k = 1; k <= page.optionCount(); ++k) EXPECT_EQ(page.optionState(k), 1) << "r_" << k << " answerable";
  // Compared as a whole: two keys for the one answer and varQEnd, so a single key left over from
  // the killed exam would fail.
  Json expected = answerStore(drawFor(term, Seed)[0], 1);
  expected["varQEnd"] = 1;
  EXPECT_EQ(out.at(finished), expected);
  EXPECT_EQ(ScreenView(out.at(results)).examText("total_ex"), "1");
  expectResultsMatchStore(ScreenView(out.at(results)), out.linesBefore(results), expected, drawFor(term, Seed),
                          term.poolSize);
}

class ExamExitTest : public AppTest, public ::testing::WithParamInterface<Screen> {};

TEST_P(ExamExitTest, ClearsTheStoreAndEndsTheRun) {
  const MathTerm& term = mathTerm1();
  DeviceContent(dataDir()).place(StorageRoot::First, term);
  AppScript s;
  ExamRoad road(s);
  answerThenReach(road, term, GetParam());
  Checkpoint answered = s.store();
  road.examExit();
  s.frames(1);
  s.dump();  // never reached: the run ends with the exit
  AppOutput out = run(s, Seed);
  EXPECT_EQ(out.status, 0) << out.err;
  // A checkpoint is its index counted from 0, so index 0 would mean one output. ranToEnd cannot be
  // used here, as it wants every checkpoint of the script.
  EXPECT_EQ(out.json.size(), answered + 1) << "nothing runs after the exit";
  EXPECT_FALSE(out.at(answered).empty());

  // The exit ended the run before the store could be read again, so a second run reads it, before
  // any frame and with no exam opened that could clear it.
  AppScript next;
  Checkpoint after = next.store();
  AppOutput later = run(next, Seed);
  ASSERT_TRUE(ranToEnd(later, next));
  EXPECT_EQ(later.at(after), Json::object()) << "the next start finds the store empty";
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ExamExitTest, ::testing::Values(Screen::Answer, Screen::Results, Screen::Review),
                         [](const auto& p) { return screenName(p.param); });

TEST_F(LeavingTest, TheShellsExitAndARunThatEndsLeaveTheAnswersInTheStore) {
  const MathTerm& term = mathTerm1();
  DeviceContent(dataDir()).place(StorageRoot::First, term);
  AppScript answering;
  ExamRoad(answering).toAnswerScreen(term);
  ExamRoad(answering).answer(2);
  ASSERT_TRUE(ranToEnd(run(answering, Seed), answering));

  // This script and the one after it stay out of the exam, whose start would empty the store and
  // with it what is being checked.
  AppScript exiting;
  ExamRoad road(exiting);
  road.throughOpening();
  Checkpoint kept = exiting.store();
  road.shellExit();
  exiting.frames(1);
  exiting.dump();  // never reached
  AppOutput out = run(exiting, Seed);
  EXPECT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(out.json.size(), kept + 1) << "the shell's exit ends the run at once";
  const Json answers = answerStore(drawFor(term, Seed)[0], 2);
  EXPECT_EQ(out.at(kept), answers) << "a run that ends keeps what its pages flushed";

  AppScript after;
  Checkpoint store = after.store();
  AppOutput later = run(after, Seed);
  ASSERT_TRUE(ranToEnd(later, after));
  EXPECT_EQ(later.at(store), answers) << "the shell's exit clears nothing";
}

}  // namespace
}  // namespace lumora::e2e
