// Every pool from "Main" through the download on an empty device, the exam,
// the results and the review of a question with feedback content, against
// lumora-serve, driven by a headless script as the lumora binary runs one.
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

class EveryPool : public ServedDownload, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ServedDownload::SetUp();
    startLumoraServe(sampleServerTree());
    registerAppModules(t->modules());
    ASSERT_TRUE(startEntryModule(t.rt(), EntryModulePath));
  }
  void run(const std::string& lines) {
    std::istringstream in(lines);
    ASSERT_EQ(runner.run(in, "pool.script"), 0) << err.str();
  }
  std::ostringstream out, err;
  ScriptRunner runner{t.rt(), out, err};
};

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
  while (k < exam->ArrTwentyQ.size() && !term.hasFeedback(parseQuestionId(exam->ArrTwentyQ[k], term.poolSize))) ++k;
  ASSERT_LT(k, exam->ArrTwentyQ.size()) << "the draw holds a question with feedback content";
  const int question = parseQuestionId(exam->ArrTwentyQ[k], term.poolSize);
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
