// The exam host: loading the term's exam module, wiring its back button, and
// taking the module down with the term frame.
#include <gtest/gtest.h>

#include "common/subject_term.h"
#include "shell/exam_host.h"
#include "shell_fixture.h"

namespace lumora::testing {
namespace {

class ExamHosts : public ShellTest {
 protected:
  void SetUp() override { finishOpening(); }
  // Looked up afresh on each call, and null when the shell has no examHost child. The returned
  // pointer owns the host, so a test that expects the host to die keeps only a weak pointer across
  // the step that ends it.
  std::shared_ptr<ExamHost> host() const { return std::dynamic_pointer_cast<ExamHost>(shell->childByName("examHost")); }
};

class EachTerm : public ExamHosts, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(EachTerm, LoadsItsModuleAndItsBackReturnsToItsTermMenu) {
  const SubjectTerm& term = allSubjectTerms()[GetParam()];
  auto store = t->stores().open("mark_Data");
  // Seeded so that the check after the back touch can see StubExam::backFun remove it.
  store->set("varQ1", std::int64_t{1});

  touch(term.termMenuLabel);
  touch(term.termFrameLabel);
  EXPECT_EQ(screen(), term.termFrameLabel);
  ASSERT_NE(host(), nullptr);
  EXPECT_EQ(host()->url.path, term.examModulePath());
  EXPECT_EQ(exam(), nullptr) << "the load completes on a later tick";
  t->tick();
  auto e = exam();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->path, term.examModulePath());

  // The host holds its emptied loader and, above it, the module's main clip.
  EXPECT_EQ(e->parent(), host().get());
  EXPECT_EQ(host()->parent(), shell.get());
  ASSERT_NE(host()->myLoader, nullptr);
  EXPECT_EQ(host()->myLoader->parent(), host().get());
  EXPECT_TRUE(host()->myLoader->children().empty());
  EXPECT_GT(host()->indexOf(*e), host()->indexOf(*host()->myLoader));
  // e owns the module; held past this point, it would keep StubExam::live at 1 after the term
  // frame is left.
  e.reset();

  touch("examHost/backk");
  // The stub reads the shell's label while its handler runs, so the term menu's label here would
  // mean that the shell had moved before the exam's handler ran.
  EXPECT_EQ(StubExam::log, (std::vector<std::string>{"backFun on " + std::string(term.termFrameLabel)}))
      << "the exam's own handler runs first, while the term frame shows";
  EXPECT_FALSE(store->has("varQ1"));
  EXPECT_EQ(screen(), term.termMenuLabel);
  EXPECT_EQ(vvFrame(), VideoClip::Idle);
  EXPECT_EQ(host(), nullptr);
  EXPECT_EQ(StubExam::live, 0) << "leaving the term frame destroys the module";
}

INSTANTIATE_TEST_SUITE_P(Terms, EachTerm, ::testing::Range<std::size_t>(0, 6),
                         [](const auto& p) { return std::string(allSubjectTerms()[p.param].termFrameLabel); });

TEST_F(ExamHosts, TheSameTermTwiceGetsANewModule) {
  const SubjectTerm& term = allSubjectTerms()[0];
  enterTerm(term);
  ASSERT_NE(exam(), nullptr);
  int first = exam()->serial;
  std::weak_ptr<ExamHost> firstHost = host();
  touch("examHost/backk");
  touch(term.termFrameLabel);
  t->tick();
  ASSERT_NE(exam(), nullptr);
  EXPECT_NE(exam()->serial, first);
  EXPECT_EQ(exam()->currentFrame(), 1) << "on its first screen";
  EXPECT_TRUE(firstHost.expired());
  EXPECT_EQ(StubExam::live, 1);
}

TEST_F(ExamHosts, TheExamsIntervalStopsOnceItsTermFrameIsLeft) {
  enterTerm(allSubjectTerms()[3]);
  // The stub's interval is 1000 ms and 24 frames count as a second here, so 48 frames give 2
  // ticks.
  t->runFrames(2 * 24);
  EXPECT_EQ(StubExam::ticks, 2);
  touch("examHost/backk");
  // An interval left running would have brought the count to 12 by now.
  t->runFrames(10 * 24);
  EXPECT_EQ(StubExam::ticks, 2);
}

TEST_F(ExamHosts, TheExamsExitEndsTheApp) {
  enterTerm(allSubjectTerms()[1]);
  touch("examHost/ExitBtn");
  EXPECT_TRUE(t->lifecycle().exitRequested());
}

TEST_F(ExamHosts, TwoHundredVisitsLeaveNothingBehind) {
  const SubjectTerm& term = allSubjectTerms()[0];
  touch(term.termMenuLabel);
  std::weak_ptr<ExamHost> firstHost;
  auto visit = [&] {
    touch(term.termFrameLabel);
    t->tick();
    ASSERT_NE(exam(), nullptr);
    // Taken on the first visit only: made is already 2 on the second, so the expired pointer is
    // not filled again.
    if (firstHost.expired() && StubExam::made == 1) firstHost = host();
    touch("examHost/backk");
    t->tick();
  };
  visit();
  // The count is taken after one full visit, with the term menu showing, so that it compares with
  // the same screen after the other 199.
  int objects = liveObjects();
  for (int i = 1; i < 200; ++i) visit();
  EXPECT_EQ(liveObjects(), objects);
  EXPECT_EQ(StubExam::made, 200);
  EXPECT_EQ(StubExam::live, 0);
  EXPECT_TRUE(firstHost.expired());
  t->runFrames(48);
  EXPECT_EQ(StubExam::ticks, 0) << "no interval of a left exam runs";
}

TEST_F(ExamHosts, AModuleThatNeverLoadsLeavesTheFrameWithoutAnExam) {
  const SubjectTerm& term = allSubjectTerms()[2];
  // This has to take the place of the stub that the fixture registered at the same path; its
  // factory yields a null clip.
  t->modules().add(term.examModulePath(), [] { return std::shared_ptr<Clip>(); });  // a damaged module
  enterTerm(term);
  t->runFrames(48);
  EXPECT_EQ(screen(), term.termFrameLabel);
  ASSERT_NE(host(), nullptr);
  EXPECT_EQ(exam(), nullptr);
  EXPECT_NE(findPath(*t->stage(), "examHost/openingNote"), nullptr);
}

}  // namespace
}  // namespace lumora::testing
