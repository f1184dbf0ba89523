// A fresh data folder, the whole app package and lumora-serve in-process:
// from "Main" through the download to a finished exam (Mathematics term 1), and
// for every other pool on to the review of a question with feedback content,
// driven by headless scripts as the lumora binary runs them.
#include <gtest/gtest.h>

#include <sstream>

#include "app/app_modules.h"
#include "app/object_path.h"
#include "app/script_runner.h"
#include "app/start_app.h"
#include "common/mark_store.h"
#include "download/content_downloader.h"
#include "download_fixture.h"
#include "exam/exam_timeline.h"
#include "question/content_loader.h"

namespace lumora::testing {
namespace {

class FreshDevice : public ServedDownload {
 protected:
  void SetUp() override {
    ServedDownload::SetUp();
    startLumoraServe(sampleServerTree());
    registerAppModules(t->modules());
    ASSERT_TRUE(startEntryModule(t.rt(), EntryModulePath));
  }

  // Runs script lines; the run must reach their end.
  void run(const std::string& lines) {
    std::istringstream in(lines);
    ASSERT_EQ(runner.run(in, "e2e.script"), 0) << err.str();
  }

  std::ostringstream out, err;
  ScriptRunner runner{t.rt(), out, err};
};

TEST_F(FreshDevice, FromMainThroughTheDownloadToAFinishedExam) {
  run("frames 210\n");
  auto shell = std::dynamic_pointer_cast<Clip>(t->stage()->children().front());
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->currentLabel(), "Main");

  run("touch Mathematics\nframes 2\ntouch MathT1\nsettle\nframes 4\n");
  auto exam = findOnStage<ExamTimeline>(t.rt());
  ASSERT_NE(exam, nullptr);
  EXPECT_EQ(exam->currentLabel(), "StartScreen");
  auto d = exam->downloader();
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->startArmed()) << "no content on a fresh device";

  run("touch bt\nsettle\n");
  for (const auto& f : contentFileList(mathsTerm1())) {
    auto bytes = onDevice(mathsTerm1(), f);
    ASSERT_TRUE(bytes.has_value()) << f.name();
    EXPECT_EQ(*bytes, servedBytes(tree, mathsTerm1(), f)) << f.name();
  }
  EXPECT_EQ(d->prog()->currentFrame(), 40);
  EXPECT_EQ(exam->currentLabel(), "StartScreen");

  // The replay clip on prog's last frame runs the check again: the exam begins by itself.
  run("frames 70\nsettle\nframes 24\nsettle\n");
  EXPECT_EQ(exam->currentLabel(), "AnswerScreen");
  auto shown = findOnStage<ContentLoader>(t.rt());
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->state(), ContentLoader::State::Shown) << "the downloaded content is on the page";

  // Answer the first two questions, then finish.
  run("touch mc/r_1\ntouch nextq_btn\nsettle\nframes 6\nsettle\ntouch mc/r_2\ntouch btn_ex\nframes 2\n");
  EXPECT_EQ(exam->currentLabel(), "ResultsScreen");
  EXPECT_TRUE(exam->finished());
  auto store = openMarkStore();
  const int first = parseQuestionId(exam->drawn().at(0), mathsTerm1().poolSize);
  const int second = parseQuestionId(exam->drawn().at(1), mathsTerm1().poolSize);
  EXPECT_TRUE(store->has(choiceKey(first))) << "the first answer is in the store";
  EXPECT_TRUE(store->has(choiceKey(second)));
  auto total = exam->control<TextField>("total_ex");
  ASSERT_NE(total, nullptr);
  EXPECT_FALSE(total->text.empty());

  // The results stay: the replay clip on this screen restarts its own twinkle only.
  run("frames 60\n");
  EXPECT_EQ(exam->currentLabel(), "ResultsScreen");
  EXPECT_TRUE(exam->finished());
}

// Every other pool: download, exam, results and the review of a question with feedback content.
class EveryPool : public FreshDevice, public ::testing::WithParamInterface<const char*> {};

TEST_P(EveryPool, DownloadExamResultsAndReviewWithFeedback) {
  const SubjectTerm& term = *findSubjectTerm(GetParam());
  run("frames 210\ntouch " + std::string(term.termMenuLabel) + "\nframes 2\ntouch " + term.termFrameLabel +
      "\nsettle\nframes 4\n");
  auto exam = findOnStage<ExamTimeline>(t.rt());
  ASSERT_NE(exam, nullptr);
  ASSERT_EQ(exam->currentLabel(), "StartScreen");

  // The download on an empty device fetches the whole list; the exam then begins by itself.
  run("touch bt\nsettle\n");
  for (const auto& f : contentFileList(term)) ASSERT_TRUE(onDevice(term, f)) << f.name();
  EXPECT_EQ(exam->downloader()->prog()->currentFrame(), static_cast<int>(contentFileList(term).size()) + 1);
  run("frames 70\nsettle\nframes 24\nsettle\n");
  ASSERT_EQ(exam->currentLabel(), "AnswerScreen");

  // Walk to a drawn question that has feedback content and answer it wrongly.
  std::size_t k = 0;
  while (k < exam->drawn().size() && !term.hasFeedback(parseQuestionId(exam->drawn()[k], term.poolSize))) ++k;
  ASSERT_LT(k, exam->drawn().size()) << "the draw holds a question with feedback content";
  const int question = parseQuestionId(exam->drawn()[k], term.poolSize);
  for (std::size_t i = 0; i < k; ++i) run("touch nextq_btn\nsettle\nframes 4\nsettle\n");
  run("touch mc/r_2\ntouch btn_ex\nframes 2\n");
  ASSERT_EQ(exam->currentLabel(), "ResultsScreen");
  EXPECT_EQ(openMarkStore()->getInt(choiceKey(question)), 2);
  EXPECT_EQ(openMarkStore()->getInt(correctKey(question)), 0);

  // Review: the page plays its feedback part and shows the feedback content.
  run("touch go" + std::to_string(k + 1) + "\nframes 8\nsettle\nframes 2\n");
  ASSERT_EQ(exam->currentLabel(), "ReviewScreen");
  auto feedback = findOnStage<ContentLoader>(t.rt(), "feedbackContent");
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->state(), ContentLoader::State::Shown);
  auto text = std::dynamic_pointer_cast<TextField>(findObjectPath(*feedback, "feedbackText"));
  ASSERT_NE(text, nullptr);
  EXPECT_FALSE(text->text.empty());
  auto wrong = std::dynamic_pointer_cast<Clip>(findObjectPath(*exam, "mc1/r_2"));
  ASSERT_NE(wrong, nullptr);
  EXPECT_EQ(wrong->currentFrame(), 4) << "the user's wrong choice is marked";

  run("touch backQ\nframes 2\n");
  EXPECT_EQ(exam->currentLabel(), "ResultsScreen");
}

INSTANTIATE_TEST_SUITE_P(Pools, EveryPool,
                         ::testing::Values("Math_02", "Scienc_01", "Scienc_02", "SocialStudies_01",
                                           "SocialStudies_02"));

}  // namespace
}  // namespace lumora::testing
