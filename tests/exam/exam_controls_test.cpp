/*
 * Checks which controls the four exam screens hold and how they are laid out on a stage of 1280 by
 * 720. The screens are reached in order: a tick leads from frame 1 to 2, btn_ex to 3 and a go
 * button to 4. Layout is compared through global bounds, so controls with different parents are
 * measured in the same coordinates.
 */
#include <gtest/gtest.h>

#include "common/page_geometry.h"
#include "exam/exam_controls.h"
#include "exam/result_clip.h"
#include "exam_fixture.h"

namespace lumora {
namespace {

// Both ends are included: "t" from 0 to 19 gives twenty names. A from above to gives an empty
// list.
std::vector<std::string> rowNames(const char* prefix, int from, int to) {
  std::vector<std::string> out;
  for (int k = from; k <= to; ++k) out.push_back(prefix + std::to_string(k));
  return out;
}

struct ScreenControls {
  int frame;
  std::vector<std::string> names;
};

TEST(ExamControls, EachScreenHoldsItsNamedControls) {
  testing::ExamFixture f;
  auto results = std::vector<std::string>{"total_ex", "deg", "rep", "resultClip"};
  // The t names count from 0 but Q_ and go from 1, so row k is made of t(k-1), Q_k and gok.
  for (const auto& group : {rowNames("t", 0, 19), rowNames("Q_", 1, 20), rowNames("go", 1, 20)})
    results.insert(results.end(), group.begin(), group.end());
  const ScreenControls screens[] = {
      {1, {"backk", "ExitBtn"}},
      {2, {"backk", "ExitBtn", "btn_ex", "nextq_btn", "prevq_btn", "NP", "ss", "mc", "TimeExam"}},
      {3, results},
      {4, {"backk", "ExitBtn", "mc1", "backQ"}},
  };
  f.open();
  // Kept to compare object identity on later screens. A button rebuilt on a new frame would lose
  // handlers attached to the earlier one.
  auto back = f.exam->control("backk");
  auto exit = f.exam->control("ExitBtn");
  // The order of the screens matters, because the way into one uses a control of the one before:
  // btn_ex stands on frame 2 and go1 on frame 3.
  for (const auto& s : screens) {
    if (s.frame == 2) f.t->tick();
    if (s.frame == 3) f.touch("btn_ex");
    if (s.frame == 4) f.touch("go1");
    ASSERT_EQ(f.exam->currentFrame(), s.frame);
    for (const auto& n : s.names) EXPECT_NE(f.exam->control(n), nullptr) << "frame " << s.frame << ": " << n;
    EXPECT_EQ(f.exam->control("backk"), back) << "one back button on every screen";
    EXPECT_EQ(f.exam->control("ExitBtn"), exit) << "one exit button on every screen";
    // Compares two conditions, so mc must exist on frame 2 and be absent on the other three.
    EXPECT_EQ(f.exam->control("mc") != nullptr, s.frame == 2);
    EXPECT_EQ(f.exam->control("mc1") != nullptr, s.frame == 4);
    EXPECT_EQ(f.exam->downloader() != nullptr, s.frame == 1);
  }
}

TEST(ExamControls, SixModulesOneDefinitionOverThePoolSize) {
  ModuleRegistry registry;
  registerExamModules(registry);
  EXPECT_EQ(registry.size(), 6u);
  for (const auto& term : allSubjectTerms()) {
    SCOPED_TRACE(term.title);
    testing::TestRuntime t;
    registerExamModules(t->modules());
    ASSERT_TRUE(t->modules().has(term.examModulePath()));
    // find gives a pointer to the module's factory; calling it builds the exam without a loader or
    // a stage.
    auto root = (*t->modules().find(term.examModulePath()))();
    auto exam = std::dynamic_pointer_cast<ExamTimeline>(root);
    ASSERT_NE(exam, nullptr);
    // Compares addresses: the exam has to refer to the shared term, not to a copy of it.
    EXPECT_EQ(&exam->term(), &term);
    EXPECT_EQ(exam->totalFrames(), 4);
    EXPECT_EQ(exam->marks().size(), static_cast<std::size_t>(term.poolSize) + 1);
    ResultClip rc(term.poolSize);
    EXPECT_EQ(rc.totalFrames(), term.poolSize + 1);
  }
  EXPECT_TRUE(registry.has("Ext/Math_01/random"));
}

// The strict comparisons let boxes share an edge: one from x 0 with width 10 and one starting at x
// 10 don't overlap.
bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Requires boxes within the stage and no overlap between two of them. A missing control or missing
// bounds ends the helper at once, so boxes[k] belongs to names[k] when the pairs are compared.
void expectApartAndOnStage(const ExamTimeline& exam, const std::vector<std::string>& names) {
  std::vector<Rect> boxes;
  for (const auto& n : names) {
    auto c = exam.control(n);
    ASSERT_NE(c, nullptr) << n;
    auto b = c->globalBounds();
    ASSERT_TRUE(b.has_value()) << n;
    EXPECT_GE(b->x, 0) << n;
    EXPECT_GE(b->y, 0) << n;
    EXPECT_LE(b->x + b->w, 1280) << n;
    EXPECT_LE(b->y + b->h, 720) << n;
    boxes.push_back(*b);
  }
  // Starting b after a compares a pair once and no box with itself; eight names give 28 pairs.
  for (std::size_t a = 0; a < boxes.size(); ++a)
    for (std::size_t b = a + 1; b < boxes.size(); ++b)
      EXPECT_FALSE(overlap(boxes[a], boxes[b])) << names[a] << " overlaps " << names[b];
}

TEST(ExamLook, TheAnswerScreenKeepsItsControlsApartAndThePageAtItsOrigin) {
  testing::ExamFixture f;
  f.begin();
  EXPECT_EQ(f.exam->control("mc")->x, page::PageOriginX);
  EXPECT_EQ(f.exam->control("mc")->y, page::PageOriginY);
  expectApartAndOnStage(*f.exam,
                        {"backk", "NP", "examName", "TimeExam", "ExitBtn", "prevq_btn", "btn_ex", "nextq_btn"});
  // The page area isn't in the list above, so the buttons are checked against its lower edge and
  // the header against its upper edge.
  for (const char* n : {"prevq_btn", "btn_ex", "nextq_btn"})
    EXPECT_GE(f.exam->control(n)->globalBounds()->y, page::PageOriginY + page::Height) << n << " stands below the page";
  for (const char* n : {"backk", "NP", "TimeExam", "ExitBtn"})
    EXPECT_LE(f.exam->control(n)->globalBounds()->y + f.exam->control(n)->globalBounds()->h, page::PageOriginY) << n;
  EXPECT_EQ(f.timer()->timerDisplay()->text, "30:00");
}

TEST(ExamLook, TheResultsRowsStandInFourColumnsOfFive) {
  testing::ExamFixture f;
  f.begin();
  f.touch("btn_ex");
  auto rows = rowNames("go", 1, 20);
  rows.insert(rows.end(), {"backk", "ExitBtn", "rep", "deg", "total_ex"});
  expectApartAndOnStage(*f.exam, rows);
  auto row = [&f](int k) { return f.exam->control("go" + std::to_string(k)); };
  for (int k = 1; k <= 20; ++k) {
    const int column = (k - 1) / 5, line = (k - 1) % 5;
    // Down each column in order, the columns left to right, lines level across them.
    EXPECT_EQ(row(k)->x, row(column * 5 + 1)->x) << k;
    EXPECT_EQ(row(k)->y, row(line + 1)->y) << k;
    // The first row of a column has no row above it: row 6 starts column 1 and stands level with
    // row 1, not below row 5.
    if (line > 0) {
      EXPECT_GT(row(k)->y, row(k - 1)->y) << k;
    }
    // Row k - 5 is the row on the same line one column to the left.
    if (column > 0) {
      EXPECT_GT(row(k)->x, row(k - 5)->x) << k;
    }
    EXPECT_GE(row(k)->globalBounds()->h, 70) << k << " is large enough to touch";
  }
  for (int k = 1; k <= 20; ++k) {
    // The row's text and mark lie on its button and let the touch through to it.
    auto go = f.exam->control("go" + std::to_string(k));
    for (const std::string& n : {"t" + std::to_string(k - 1), "Q_" + std::to_string(k)}) {
      auto part = f.exam->control(n);
      EXPECT_TRUE(overlap(*part->globalBounds(), *go->globalBounds())) << n;
      EXPECT_FALSE(part->touchEnabled) << n;
    }
  }
  EXPECT_EQ(f.text("scoreLabel") + " " + f.text("total_ex") + " " + f.text("scoreOutOf"), "Score: 0 / 20");
}

TEST(ExamLook, TheReviewAreaStandsWhereTheAnswerAreaStood) {
  testing::ExamFixture f;
  f.begin();
  f.touch("btn_ex");
  f.touch("go1");
  EXPECT_EQ(f.exam->control("mc1")->x, page::PageOriginX);
  EXPECT_EQ(f.exam->control("mc1")->y, page::PageOriginY);
  expectApartAndOnStage(*f.exam, {"backk", "ExitBtn", "backQ"});
}

TEST(ExamLook, NPShowsTheSlotOfTwenty) {
  testing::TestRuntime t;
  auto np = std::make_shared<PositionClip>(20);
  t->stage()->addChild(np);
  np->start();
  EXPECT_EQ(np->text(), "1 / 20");
  np->gotoAndStop(3);
  EXPECT_EQ(np->text(), "3 / 20");
  // Three steps back from frame 3 give 2, then 1, then 1 again, so the clip stops at its first
  // frame instead of wrapping.
  np->prevFrame();
  np->prevFrame();
  np->prevFrame();
  EXPECT_EQ(np->currentFrame(), 1);
  t->runFrames(5);
  EXPECT_EQ(np->currentFrame(), 1) << "NP rests where it is put";
}

}  // namespace
}  // namespace lumora
