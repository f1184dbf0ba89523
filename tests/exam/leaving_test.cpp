/*
 * Covers the ways an exam ends: repeat, back, exit, unloading by the host, and an app that stopped
 * without closing the exam. The common rule is that the next exam finds an empty mark store.
 * Answers are keyed by question number, so leftovers could meet the same question in a new draw.
 * The store lives both in memory and in a file, and the tests look at both.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "download/content_downloader.h"
#include "exam_fixture.h"

namespace lumora {
namespace {

// Answers that an exam leaves in the store.
void leaveAnswers(testing::ExamFixture& f) {
  // The question comes from the draw, so the exam must already be open.
  f.store()->set(choiceKey(f.slotQuestion(1)), std::int64_t{1});
  f.store()->set(correctKey(f.slotQuestion(1)), std::int64_t{1});
}

class Leaving : public ::testing::Test, public testing::ExamFixture {};

TEST_F(Leaving, RepeatClearsTheStoreAndDrawsAnew) {
  begin();
  t->tick();
  answer(1);
  touch("btn_ex");
  // auto makes a copy here, which the redraw by rep can't change.
  auto before = exam->drawn();
  touch("rep");
  EXPECT_TRUE(store()->data().empty());
  EXPECT_EQ(exam->currentFrame(), 1);
  EXPECT_FALSE(exam->finished());
  // Order counts too, so this could fail by chance only if the same twenty ids came up in the same
  // order.
  EXPECT_NE(exam->drawn(), before);
  ASSERT_NE(exam->downloader(), nullptr) << "a new downloader stands on the start screen";
  t->tick();
  EXPECT_EQ(exam->currentFrame(), 2);
  EXPECT_EQ(exam->shownIndex(), 0);
  t->tick();
  ASSERT_NE(page(), nullptr);
  EXPECT_EQ(page()->question, slotQuestion(1));
  EXPECT_FALSE(page()->reviewMode) << "the store was cleared, so the new exam's pages open answerable";
}

// Each screen reached from a fresh exam, with answers in the store.
struct ScreenCase {
  const char* name;
  int frame;
  // Runs with the exam just opened on frame 1 and has to leave it on frame.
  std::function<void(testing::ExamFixture&)> reach;
};

const ScreenCase kScreens[] = {
    {"start screen", 1, [](testing::ExamFixture&) {}},
    {"answer screen", 2, [](testing::ExamFixture& f) { f.t->tick(); }},
    {"results screen", 3, [](testing::ExamFixture& f) { f.t->tick(); f.touch("btn_ex"); }},
    {"review screen", 4, [](testing::ExamFixture& f) { f.t->tick(); f.touch("btn_ex"); f.touch("go1"); }},
};

TEST(LeavingScreens, BackAndExitClearTheStoreOnEveryScreen) {
  // Four screens with two buttons make eight runs. Each has its own fixture, so an exit request
  // from one can't show up in the next.
  for (const auto& screen : kScreens) {
    for (const char* button : {"backk", "ExitBtn"}) {
      SCOPED_TRACE(std::string(screen.name) + " " + button);
      testing::ExamFixture f;
      f.open();
      leaveAnswers(f);
      screen.reach(f);
      ASSERT_EQ(f.exam->currentFrame(), screen.frame);
      f.touch(button);
      EXPECT_TRUE(f.store()->data().empty());
      EXPECT_FALSE(f.store()->has(ExamEndKey));
      EXPECT_EQ(f.t->lifecycle().exitRequested(), std::string(button) == "ExitBtn");
      EXPECT_EQ(f.exam->currentFrame(), screen.frame) << "back leaves the return to the exam host";
    }
  }
}

// The exam host attaches its own handler to backk once the load completes;
// after all four screens one touch still runs each handler once, the exam's first.
TEST_F(Leaving, OneTouchOfBackRunsTheExamsHandlerThenTheHostsOnce) {
  int hostRuns = 0;
  bool storeEmptyWhenHostRan = false;
  // Attached before open so that it is in place when the load completes. The inner handler
  // captures locals by reference, which is fine as long as it runs before the test body ends.
  host->addEventListener(events::Complete, ListenerKey{nullptr, "loadHandler"}, [&](Event&) {
    host->content()->childByName("backk")->addEventListener(events::Touch, ListenerKey{nullptr, "Hyper1"}, [&](Event&) {
      ++hostRuns;
      // Recorded while the host's handler runs: the store held answers until then, so an empty one
      // shows that the exam's handler came first.
      storeEmptyWhenHostRan = store()->data().empty();
    });
  });
  open();
  leaveAnswers(*this);
  t->tick();
  touch("btn_ex");
  touch("go1");
  // Goes back to the results and into review a second time. The host attached its handler on frame
  // 1, so a backk rebuilt along the way would leave hostRuns at 0.
  touch("backQ");
  touch("go2");
  ASSERT_EQ(exam->currentFrame(), 4);
  touch("backk");
  EXPECT_EQ(hostRuns, 1);
  EXPECT_TRUE(storeEmptyWhenHostRan);
}

// Each visit of the term loads the module anew into the host; nothing of an
// earlier visit stays alive.
TEST_F(Leaving, RepeatedVisitsLeaveNoExamBehind) {
  std::vector<std::weak_ptr<ExamTimeline>> visits;
  for (int visit = 0; visit < 30; ++visit) {
    begin();
    t->tick();
    answer(1);
    // Varies the screen an exam is left from: even visits leave the answer screen, odd ones the
    // results, and visits 3, 9, 15, 21 and 27 go on to review.
    if (visit % 2) touch("btn_ex");
    if (visit % 3 == 0 && exam->currentFrame() == 3) touch("go1");
    visits.push_back(exam);
    // Drops the fixture's own reference; otherwise the last visit would still be alive at the
    // check below.
    exam.reset();
    host->unload();
  }
  for (const auto& v : visits) EXPECT_TRUE(v.expired());
  EXPECT_FALSE(t->hasPendingWork());
}

TEST_F(Leaving, ExitClearsTheStoreSoThatTheNextStartFindsItEmpty) {
  begin();
  t->tick();
  answer(2);
  touch("ExitBtn");
  EXPECT_TRUE(t->lifecycle().exitRequested());
  auto file = store()->file();
  EXPECT_FALSE(std::filesystem::exists(file)) << "the cleared store leaves no file behind";
}

// An exam the app never saw end (closed or killed) left its answers flushed in
// the store file: every question of the pool answered right, and finished.
TEST(LeftWithoutEnding, TheNextExamStartsCleanAndScoresOnlyItsOwnAnswers) {
  testing::ExamFixture f(2);  // a pool of 60: the stale answers alone would score 60
  {
    // A second registry on the app's data directory plays the earlier run. The scope closes it
    // before the exam begins, after flush has written the values to disk.
    StoreRegistry killedRun(f.t.dataDir() / "app", [](const std::string&) {});
    auto stale = killedRun.open(MarkStoreName, MarkStorePath);
    // Writes two entries for each of the 60 questions; with ExamEndKey that makes 121.
    for (int n = 1; n <= f.term.poolSize; ++n) {
      stale->set(choiceKey(n), std::int64_t{1});
      stale->set(correctKey(n), std::int64_t{1});
    }
    stale->set(ExamEndKey, std::int64_t{1});
    ASSERT_TRUE(stale->flush());
  }
  f.begin();
  EXPECT_TRUE(f.store()->data().empty()) << "the exam's start cleared the store";
  EXPECT_FALSE(std::filesystem::exists(f.store()->file()));
  f.t->tick();
  ASSERT_NE(f.page(), nullptr);
  EXPECT_FALSE(f.page()->reviewMode) << "a stale answer opens no question in review while answering";
  f.answer(1);
  EXPECT_TRUE(std::filesystem::exists(f.store()->file())) << "each answer is still flushed as it is touched";
  f.touch("btn_ex");
  ASSERT_EQ(f.exam->currentFrame(), 3);
  // One right answer scores 1; with the stale entries left in place the total would be far higher.
  EXPECT_EQ(f.text("total_ex"), "1");
  EXPECT_EQ(f.store()->data().size(), 3u) << "one answer and varQEnd";
}

TEST(LeavingWithoutContent, TheExamWaitsOnTheStartScreenWhereBackWorks) {
  testing::ExamFixture f(0, false);
  f.open();
  // Five frames are ample, since a single tick moves an exam with content on to frame 2.
  f.t->runFrames(5);
  EXPECT_EQ(f.exam->currentFrame(), 1);
  auto d = f.exam->downloader();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->parent(), f.exam.get()) << "the downloader stands directly on the exam timeline";
  EXPECT_TRUE(d->startArmed());
  // Gives the back button something to clear, as the store is empty after the exam's start.
  f.store()->set("varQ3", std::int64_t{1});
  f.touch("backk");
  EXPECT_TRUE(f.store()->data().empty());
}

TEST(LeavingWithoutContent, AnExamOfTheSecondTermChecksItsOwnFiles) {
  testing::ExamFixture f(1, false);
  // The fixture added no content itself, so the files stand under the second root alone and the
  // check has to find them there.
  f.content.putAll(SecondStorageRoot, f.term);
  f.open();
  f.t->tick();
  EXPECT_EQ(f.exam->currentFrame(), 2);
}

}  // namespace
}  // namespace lumora
