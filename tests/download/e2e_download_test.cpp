// A fresh data folder, the whole app package and lumora-serve in-process:
// from "Main" through the download of Mathematics term 1 to a finished exam,
// driven by a headless script as the lumora binary runs one.
#include <gtest/gtest.h>

#include <sstream>

#include "app/app_modules.h"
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
  EXPECT_EQ(exam->cont, 1);
  auto store = openMarkStore();
  const int first = parseQuestionId(exam->ArrTwentyQ.at(0), mathsTerm1().poolSize);
  const int second = parseQuestionId(exam->ArrTwentyQ.at(1), mathsTerm1().poolSize);
  EXPECT_TRUE(store->has(choiceKey(first))) << "the first answer is in the store";
  EXPECT_TRUE(store->has(choiceKey(second)));
  auto total = exam->control<TextField>("total_ex");
  ASSERT_NE(total, nullptr);
  EXPECT_FALSE(total->text.empty());

  // The results stay: the replay clip on this screen restarts its own twinkle only.
  run("frames 60\n");
  EXPECT_EQ(exam->currentLabel(), "ResultsScreen");
  EXPECT_EQ(exam->cont, 1);
}

}  // namespace
}  // namespace lumora::testing
