// The content loaders of a page: the wait for the probe, the one read per
// root checked against the digest, the second root, files that are missing,
// damaged or unreadable, and feedback content read only in review.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "page_fixture.h"
#include "platform/module_loader.h"
#include "question/question_module.h"

namespace lumora::testing {
namespace {

class ContentLoaderTest : public PageFixture {};

// Short forms for the two files that a question can have: Q(24) is named Q24 and QF(24) is named
// Q24F.
const ContentFile Q(int n) { return {n, false}; }
const ContentFile QF(int n) { return {n, true}; }

TEST_F(ContentLoaderTest, WaitsForTheProbeThenShowsTheFirstRootsCopy) {
  const auto& math = pool("Math_01");
  putGood(FirstStorageRoot, math, Q(1));
  auto page = openPage(math, 1);
  auto loader = loaderOf(*page, "question");
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->firstRootPath(), "/storage/emulated/0/Kova/Lumora/Math/Term01/Q1.lcm");
  EXPECT_EQ(loader->secondRootPath(), "/storage/sdcard0/Kova/Lumora/Math/Term01/Q1.lcm");
  // openPage only starts the page. No frame has run yet, so the loader must still be waiting and
  // nothing may have been read or shown.
  EXPECT_EQ(loader->state(), ContentLoader::State::Waiting);
  EXPECT_TRUE(loadingShown(*loader));
  EXPECT_TRUE(std::dynamic_pointer_cast<Container>(loader->childByName("mc"))->children().empty());

  settleLoads();
  EXPECT_EQ(loader->state(), ContentLoader::State::Shown);
  EXPECT_EQ(loader->shownFrom(), FirstStorageRoot);
  EXPECT_FALSE(loadingShown(*loader));
  EXPECT_EQ(shownText(*loader), "Math/Term01/Q1");
  // The content is shown, but the loader itself rests on its first frame.
  EXPECT_EQ(loader->currentFrame(), 1);
  EXPECT_FALSE(loader->isPlaying());
}

TEST_F(ContentLoaderTest, EveryLoaderStopsAllSoundWhenItStarts) {
  putAll(FirstStorageRoot, pool("Math_01"));
  // Taken before the page exists, so that the count covers exactly what opening the page adds.
  int before = t->sound().stopAllCount();
  // Question 24 has feedback content, but no exam is finished here, so only the question loader
  // starts and the count rises by one.
  auto page = openPage(pool("Math_01"), 24);
  EXPECT_EQ(t->sound().stopAllCount(), before + 1) << "the question loader";
  settleLoads();
  EXPECT_EQ(t->sound().stopAllCount(), before + 1) << "showing stops nothing";
}

TEST_F(ContentLoaderTest, ACopyOnlyUnderTheSecondRootIsShownFromThere) {
  const auto& sci = pool("Scienc_01");
  putGood(SecondStorageRoot, sci, Q(6));
  auto page = openPage(sci, 6);
  settleLoads();
  auto loader = loaderOf(*page, "question");
  EXPECT_EQ(loader->state(), ContentLoader::State::Shown);
  EXPECT_EQ(loader->shownFrom(), SecondStorageRoot);
  EXPECT_EQ(shownText(*loader), "Scienc/Term01/Q6");
}

// Both copies hold the same bytes, so the shown text could not tell them apart. Only shownFrom()
// proves which root was used.
TEST_F(ContentLoaderTest, MatchingCopiesUnderBothRootsShowTheFirst) {
  const auto& sci = pool("Scienc_01");
  putGood(FirstStorageRoot, sci, Q(54));
  putGood(SecondStorageRoot, sci, Q(54));
  auto page = openPage(sci, 54);
  settleLoads();
  EXPECT_EQ(loaderOf(*page, "question")->shownFrom(), FirstStorageRoot);
}

// A bad copy under the first root, a good one under the second: the second is shown.
struct BadCopy {
  const char* what;  // a test name too
  // Takes the fixture as an argument because the table is built before any fixture exists.
  std::function<void(PageFixture&, const SubjectTerm&, const ContentFile&)> put;
};

class FirstRootBad : public ContentLoaderTest, public ::testing::WithParamInterface<BadCopy> {};

const BadCopy BadCopies[] = {
    {"Absent", [](PageFixture&, const SubjectTerm&, const ContentFile&) {}},
    {"CutShort",
     [](PageFixture& f, const SubjectTerm& term, const ContentFile& file) {
       auto bytes = goodContent(term, file);
       // Question 3 has the bytes "TEXT:Math/Term01/Q3". Without the last three,
       // "TEXT:Math/Term01" remains, which the test module factory would still accept. Only the
       // comparison with the digest can refuse it.
       bytes.resize(bytes.size() - 3);
       f.putBytes(FirstStorageRoot, term, file, bytes);
     }},
    {"Empty",
     [](PageFixture& f, const SubjectTerm& term, const ContentFile& file) {
       f.putBytes(FirstStorageRoot, term, file, {});
     }},
    {"AnotherFilesBytes",
     [](PageFixture& f, const SubjectTerm& term, const ContentFile& file) {
       // Well-formed content of the next question: for Q3 it is the text of Q4, which has the same
       // length. Neither the format nor the size gives it away.
       f.putBytes(FirstStorageRoot, term, file, goodContent(term, Q(file.question + 1)));
     }},
    {"AnotherPoolsFile",
     [](PageFixture& f, const SubjectTerm& term, const ContentFile& file) {
       // The same file name from another pool. The text differs only in the folder, Term02 instead
       // of Term01, so a check by file name alone would let it through.
       f.putBytes(FirstStorageRoot, term, file, goodContent(pool("Math_02"), file));
     }},
    {"UnreadableFolder",
     [](PageFixture& f, const SubjectTerm& term, const ContentFile& file) {
       f.putFolder(FirstStorageRoot, term, file);
     }},
    // Reading a named pipe would block the frame loop for ever.
    {"Fifo",
     [](PageFixture& f, const SubjectTerm& term, const ContentFile& file) {
       // The pipe has to be made on the host file system, so the device path is translated first.
       auto host = f.t->files().hostPath(contentPath(FirstStorageRoot, term, file));
       ASSERT_TRUE(host);
       // mkfifo does not create parent folders.
       std::filesystem::create_directories(host->parent_path());
       ASSERT_EQ(::mkfifo(host->c_str(), 0644), 0);
     }},
};

TEST_P(FirstRootBad, TheSecondRootsGoodCopyIsShown) {
  const auto& c = GetParam();
  const auto& math = pool("Math_01");
  // The bad copy goes in before the page is opened, so the loader meets it on its first attempt.
  c.put(*this, math, Q(3));
  putGood(SecondStorageRoot, math, Q(3));
  auto page = openPage(math, 3);
  settleLoads();
  auto loader = loaderOf(*page, "question");
  EXPECT_EQ(loader->state(), ContentLoader::State::Shown) << c.what;
  // The state alone would not show that the bad copy was passed over, so the root is checked as
  // well.
  EXPECT_EQ(loader->shownFrom(), SecondStorageRoot) << c.what;
  EXPECT_EQ(shownText(*loader), "Math/Term01/Q3") << c.what;
}

// The suffix of each test is the entry's "what". It must be unique in the table and consist of
// letters, digits or underscores, as GoogleTest requires of parameter names.
INSTANTIATE_TEST_SUITE_P(Copies, FirstRootBad, ::testing::ValuesIn(BadCopies),
                         [](const ::testing::TestParamInfo<BadCopy>& p) { return std::string(p.param.what); });

// No good copy anywhere: the indicator stays, nothing is shown, the page works on.
class NoGoodCopy : public ContentLoaderTest, public ::testing::WithParamInterface<BadCopy> {};

TEST_P(NoGoodCopy, TheIndicatorStaysAndThePageStillTakesAnswers) {
  const auto& c = GetParam();
  const auto& math = pool("Math_01");
  // The same bad copy under both roots.
  c.put(*this, math, Q(3));
  auto first = t->files().hostPath(contentPath(FirstStorageRoot, math, Q(3)));
  auto second = t->files().hostPath(contentPath(SecondStorageRoot, math, Q(3)));
  // For "Absent" nothing was written, so there is nothing to repeat and both roots stay empty.
  if (std::filesystem::exists(*first)) {
    std::filesystem::create_directories(second->parent_path());
    // std::filesystem::copy cannot copy a pipe, so a second one is made. The other kinds, a file
    // or a folder, are copied, and the recursive option covers the folder.
    if (std::filesystem::is_fifo(*first))
      ASSERT_EQ(::mkfifo(second->c_str(), 0644), 0);
    else
      std::filesystem::copy(*first, *second, std::filesystem::copy_options::recursive);
  }
  auto page = openPage(math, 3);
  settleLoads();
  auto loader = loaderOf(*page, "question");
  EXPECT_EQ(loader->state(), ContentLoader::State::Missing) << c.what;
  EXPECT_TRUE(loadingShown(*loader)) << c.what;
  EXPECT_TRUE(std::dynamic_pointer_cast<Container>(loader->childByName("mc"))->children().empty()) << c.what;
  // Gives a loader that retries time to do so. The indicator must still be there afterwards.
  t->runFrames(100);
  EXPECT_TRUE(loadingShown(*loader)) << "nothing is tried again";

  // The page's own timeline does not depend on the content: it reaches its question stop at 1750,
  // and a touch on option 2 is stored as choice 2.
  playToStop(*page);
  EXPECT_EQ(page->currentFrame(), 1750);
  touchCentre(t.rt(), *page->option(2));
  EXPECT_EQ(store->getInt("varQ3"), 2);
}

INSTANTIATE_TEST_SUITE_P(Copies, NoGoodCopy, ::testing::ValuesIn(BadCopies),
                         [](const ::testing::TestParamInfo<BadCopy>& p) { return std::string(p.param.what); });

// Q1 exists in both pools. The copy lies in the folder of Math_01, so the page of Math_02 must not
// pick it up through the shared file name.
TEST_F(ContentLoaderTest, AFileInAnotherPoolsFolderIsNotFound) {
  putGood(FirstStorageRoot, pool("Math_01"), Q(1));
  auto page = openPage(pool("Math_02"), 1);
  settleLoads();
  EXPECT_EQ(loaderOf(*page, "question")->state(), ContentLoader::State::Missing);
}

TEST_F(ContentLoaderTest, AFileWrittenBeforeTheReportIsFound) {
  const auto& math = pool("Math_02");
  auto page = openPage(math, 9);
  // Written after the page was opened but before any frame ran. The file can only be found if the
  // loader looks for it after the probe has reported, not at the start.
  putGood(FirstStorageRoot, math, Q(9));
  settleLoads();
  EXPECT_EQ(shownText(*loaderOf(*page, "question")), "Math/Term02/Q9");
}

TEST_F(ContentLoaderTest, EachShowingReadsAnew) {
  const auto& math = pool("Math_02");
  auto first = openPage(math, 10);
  settleLoads();
  EXPECT_EQ(loaderOf(*first, "question")->state(), ContentLoader::State::Missing);
  // The missing file appears only after the first page gave up. The second page must find it,
  // which shows that an earlier miss is not remembered for later pages.
  putGood(FirstStorageRoot, math, Q(10));
  auto second = openPage(math, 10);
  settleLoads();
  EXPECT_EQ(loaderOf(*second, "question")->state(), ContentLoader::State::Shown);
  EXPECT_EQ(loaderOf(*first, "question")->state(), ContentLoader::State::Missing) << "the old page stays as it was";
}

// ---- feedback content

TEST_F(ContentLoaderTest, FeedbackContentIsNeverReadWhileAnswering) {
  const auto& math = pool("Math_01");
  // Q24F is present too, so the missing feedback loader below is due to answer mode and not to an
  // absent file.
  putAll(FirstStorageRoot, math);
  auto page = openPage(math, 24);
  settleLoads();
  playToStop(*page);
  settleLoads();
  EXPECT_EQ(page->childByName("feedbackContent"), nullptr);
  EXPECT_EQ(shownText(*loaderOf(*page, "question")), "Math/Term01/Q24");
}

TEST_F(ContentLoaderTest, AFinishedExamWithTheQuestionUnansweredShowsNoFeedback) {
  const auto& math = pool("Math_01");
  putAll(FirstStorageRoot, math);
  // Only the end mark is set. Without a stored choice for question 25 the page stays in answer
  // mode and stops at 1750, although the pool has a Q25F.
  store->set(ExamEndKey, std::int64_t{1});
  auto page = openPage(math, 25);
  playToStop(*page);
  settleLoads();
  EXPECT_EQ(page->currentFrame(), 1750);
  EXPECT_EQ(page->childByName("feedbackContent"), nullptr);
}

TEST_F(ContentLoaderTest, ReviewShowsTheQuestionAndItsFeedbackContent) {
  const auto& math = pool("Math_01");
  putAll(FirstStorageRoot, math);
  // Must come before openPage, because the page settles its mode when it starts.
  finishedWithAnswer(24, 2);
  auto page = openPage(math, 24);
  settleLoads();
  EXPECT_EQ(shownText(*loaderOf(*page, "question")), "Math/Term01/Q24") << "shown at once in review too";
  EXPECT_EQ(page->childByName("feedbackContent"), nullptr) << "enters a few frames after the label";
  // Runs exactly as many frames as are left to the one on which the feedback loader enters. The
  // target comes from the layout and the distance from where the page stands after settling.
  t->runFrames(QuestionPage::feedbackLoaderFrame(LongFeedbackLayout) - page->currentFrame());
  auto feedback = loaderOf(*page, "feedbackContent");
  // The lines below dereference the loader, so the test ends here if it has not entered.
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->file().name(), "Q24F");
  settleLoads();
  EXPECT_EQ(shownText(*feedback), "Math/Term01/Q24F");
  playToStop(*page);
  EXPECT_EQ(page->currentFrame(), 3486);
  EXPECT_EQ(shownText(*loaderOf(*page, "feedbackContent")), "Math/Term01/Q24F") << "stays to the last stop";
}

TEST_F(ContentLoaderTest, TheTwoLoadersOfAPageLookForTheirFilesSeparately) {
  const auto& sci = pool("Scienc_01");
  putGood(FirstStorageRoot, sci, Q(43));
  // The two files of one question lie under different roots. A page that settled on one root for
  // both loaders would miss one of them.
  putGood(SecondStorageRoot, sci, QF(43));
  finishedWithAnswer(43, 1);
  auto page = openPage(sci, 43);
  playToStop(*page);
  // The feedback loader enters while the page plays, so its load is settled only after the stop.
  settleLoads();
  EXPECT_EQ(loaderOf(*page, "question")->shownFrom(), FirstStorageRoot);
  EXPECT_EQ(loaderOf(*page, "feedbackContent")->shownFrom(), SecondStorageRoot);
}

TEST_F(ContentLoaderTest, AMissingFeedbackFileLeavesOnlyItsIndicatorShowing) {
  const auto& math = pool("Math_01");
  putGood(FirstStorageRoot, math, Q(30));
  finishedWithAnswer(30, 2);
  auto page = openPage(math, 30);
  playToStop(*page);
  settleLoads();
  EXPECT_EQ(page->currentFrame(), 3486);
  EXPECT_EQ(loaderOf(*page, "question")->state(), ContentLoader::State::Shown);
  auto feedback = loaderOf(*page, "feedbackContent");
  // The question loader has succeeded, so a miss belongs to a single loader and does not spread to
  // the other one on the page.
  EXPECT_EQ(feedback->state(), ContentLoader::State::Missing);
  EXPECT_TRUE(loadingShown(*feedback));
  // The marks on the options come from the stored answer, not from the feedback content, so choice
  // 2 is marked wrong even though the file is missing.
  EXPECT_EQ(page->option(2)->state(), OptionState::MarkedWrong);
}

TEST_F(ContentLoaderTest, AMissingQuestionFileDoesNotKeepTheFeedbackFromShowing) {
  const auto& sci = pool("Scienc_01");
  // The reverse of the test above: only the feedback file exists.
  putGood(FirstStorageRoot, sci, QF(60));
  finishedWithAnswer(60, 1);
  auto page = openPage(sci, 60);
  playToStop(*page);
  settleLoads();
  EXPECT_EQ(loaderOf(*page, "question")->state(), ContentLoader::State::Missing);
  EXPECT_EQ(shownText(*loaderOf(*page, "feedbackContent")), "Scienc/Term01/Q60F");
}

// ---- through the app package

TEST_F(ContentLoaderTest, QuestionModulesLoadFromTheRegistry) {
  // Fills the registry of this runtime. Without it the host could not find a page under its module
  // path.
  registerQuestionModules(t->modules());
  const auto& math = pool("Math_01");
  putAll(FirstStorageRoot, math);
  auto host = std::make_shared<Loader>();
  t->stage()->addChild(host);
  host->load("Ext/Math_01/questions/Q17");
  // The page becomes available as the host's content on the next turn of the frame loop, not
  // inside load().
  t->tick();
  auto page = std::dynamic_pointer_cast<QuestionPage>(host->content());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->question(), 17);
  // Compares addresses: the page must refer to the shared term itself and not to a copy.
  EXPECT_EQ(&page->term(), &math);
  EXPECT_EQ(page->optionCount(), 3);
  settleLoads();
  EXPECT_EQ(shownText(*loaderOf(*page, "question")), "Math/Term01/Q17");
  touchCentre(t.rt(), *page->option(1));
  EXPECT_EQ(store->getInt("varQ_17"), 1);

  // Review of a question with feedback content, loaded the same way.
  finishedWithAnswer(26, 1);
  // The same host is used again, so the second load takes the place of the first page. The answer
  // was stored before this line, so the new page opens in review.
  host->load("Ext/Math_01/questions/Q26");
  t->tick();
  auto review = std::dynamic_pointer_cast<QuestionPage>(host->content());
  ASSERT_NE(review, nullptr);
  playToStop(*review);
  settleLoads();
  EXPECT_EQ(review->currentFrame(), 3486);
  EXPECT_EQ(shownText(*loaderOf(*review, "feedbackContent")), "Math/Term01/Q26F");
}

TEST_F(ContentLoaderTest, APageReplacedBeforeItsProbeReportsShowsNothingLater) {
  registerQuestionModules(t->modules());
  const auto& math = pool("Math_01");
  putAll(FirstStorageRoot, math);
  auto host = std::make_shared<Loader>();
  t->stage()->addChild(host);
  host->load("Ext/Math_01/questions/Q1");
  t->tick();
  // A weak reference, so that the test does not keep the page alive itself. The tick has created
  // the page, but its load has not been settled.
  std::weak_ptr<Clip> first = host->content();
  host->load("Ext/Math_01/questions/Q2");
  // Checked before the next tick: load() must let go of the old page at once. A pending callback
  // that held the page would show up here.
  EXPECT_TRUE(first.expired()) << "nothing of the replaced page is kept alive";
  t->tick();
  settleLoads();
  auto page = std::dynamic_pointer_cast<QuestionPage>(host->content());
  // The files of both questions are present, so a late result of the first page would have had
  // something to show.
  EXPECT_EQ(shownText(*loaderOf(*page, "question")), "Math/Term01/Q2");
}

}  // namespace
}  // namespace lumora::testing
