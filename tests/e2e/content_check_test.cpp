// The start-up check on the start screen: the whole list under one storage
// root lets the exam begin; a list split between the roots, or one file under
// the only root that is damaged or empty, keeps it on the start screen. A
// first-root copy that does not match is passed over for the second root's,
// both by the check and by the page's content loader.
#include <functional>

#include "device_content.h"
#include "display_query.h"
#include "exam_road.h"
#include "question_bank.h"
#include "results_expectations.h"

namespace lumora::e2e {
namespace {

// Both drawFor and the run under test use this seed, so the question looked up beforehand is the
// one the app puts in slot 1.
constexpr std::uint64_t Seed = 2;

// One arrangement of content files and the outcome expected of it.
struct CheckCase {
  const char* name;
  // Places the content; slot1 is the content file of the question drawn first.
  std::function<void(const DeviceContent&, const MathTerm&, const std::string& slot1)> arrange;
  // True when the run should reach the answer screen, false when it should stay on the start
  // screen.
  bool begins;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// GoogleTest builds a new fixture object for each case, so content placed for one case does not
// reach the next through dataDir().
class ContentCheckTest : public AppTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(ContentCheckTest, DecidesWhetherTheExamBegins) {
  const CheckCase& c = GetParam();
  const MathTerm& term = mathTerm1();
  // The draw comes from a run of its own in a separate folder, so asking for it leaves this test's
  // data folder untouched.
  const std::string slot1 = drawFor(term, Seed)[0];
  // The content has to be in place before run() starts the app, since the script itself cannot add
  // files.
  c.arrange(DeviceContent(dataDir()), term, slot1);
  AppScript s;
  ExamRoad road(s);
  road.throughOpening();
  road.chooseMathematics();
  road.openTerm(term);
  road.waitForPage();
  s.frames(4);
  Checkpoint shown = s.dump();
  AppOutput out = run(s, Seed);
  ASSERT_TRUE(ranToEnd(out, s));

  ScreenView screen(out.at(shown));
  // The two outcomes are told apart by the exam clip's frame: 2 when the exam has begun, 1 when it
  // has not.
  if (c.begins) {
    EXPECT_EQ(screen.examFrame(), 2) << "on the answer screen";
    EXPECT_EQ(screen.page("mc").questionText(), bankQuestion(term, questionNumber(slot1)).question)
        << "slot 1's page shows its question from a matching copy";
  } else {
    EXPECT_EQ(screen.examFrame(), 1) << "on the start screen";
    EXPECT_TRUE(screen.examShows("bt"));
    for (const char* hidden : {"lo1", "ww", "prog"}) {
      // The object must exist in the dump before its flag can be read; examAny finds it although
      // it is hidden.
      ASSERT_NE(screen.examAny(hidden), nullptr) << hidden;
      // A node without a "visible" key counts as visible, so the flag has to be there and false
      // for this to pass.
      EXPECT_FALSE(screen.examAny(hidden)->value("visible", true)) << hidden;
    }
    EXPECT_EQ(out.allLines().size(), 1u) << "the draw, and no page request";
  }
}

using SR = StorageRoot;

INSTANTIATE_TEST_SUITE_P(
    Cases, ContentCheckTest,
    ::testing::Values(
        CheckCase{"WholeListUnderTheFirstRoot", [](auto& d, auto& pool, auto&) { d.place(SR::First, pool); }, true},
        CheckCase{"WholeListUnderTheSecondRootOnly", [](auto& d, auto& pool, auto&) { d.place(SR::Second, pool); }, true},
        CheckCase{"OneFileMissingUnderTheFirstRootWholeListUnderTheSecond",
                  [](auto& d, auto& pool, auto& slot1) {
                    d.place(SR::First, pool);
                    d.place(SR::Second, pool);
                    // Slot 1's file is the one taken away, so the page can show its question only
                    // from the second root.
                    d.remove(SR::First, pool, slot1);
                  },
                  true},
        CheckCase{"FirstRootCopyDamagedWholeListGoodUnderTheSecond",
                  [](auto& d, auto& pool, auto& slot1) {
                    d.place(SR::First, pool);
                    d.place(SR::Second, pool);
                    // The damaged file is still there, so finding it by name is not enough: its
                    // content has to be checked.
                    d.damage(SR::First, pool, slot1);
                  },
                  true},
        CheckCase{"FirstRootCopyDamagedOnlyThatFileGoodUnderTheSecond",
                  [](auto& d, auto& pool, auto& slot1) {
                    d.place(SR::First, pool);
                    // The copy is made before the damage, so the second root gets the good bytes.
                    // That root then holds a single file and the first holds one bad one, so
                    // neither has a whole good list.
                    d.copy(SR::First, SR::Second, pool, slot1);
                    d.damage(SR::First, pool, slot1);
                  },
                  false},
        CheckCase{"ListSplitBetweenTheRoots",
                  [](auto& d, auto& pool, auto&) {
                    d.place(SR::First, pool);
                    d.place(SR::Second, pool);
                    const auto files = DeviceContent::fileList(pool);
                    // Each file stays under exactly one root: index 0 (Q1) is removed from the
                    // second and stays under the first, index 1 (Q2) the other way round. Together
                    // the roots still hold the whole list.
                    for (std::size_t i = 0; i < files.size(); ++i) d.remove(i % 2 ? SR::First : SR::Second, pool, files[i]);
                  },
                  false},
        CheckCase{"LastFileDamagedUnderTheOnlyRoot",
                  [](auto& d, auto& pool, auto&) {
                    d.place(SR::First, pool);
                    // The last name in the list is a feedback file, Q30F for term 1, so a check
                    // that stopped early or covered the question files alone would miss it.
                    d.damage(SR::First, pool, DeviceContent::fileList(pool).back());
                  },
                  false},
        CheckCase{"LastFileEmptyUnderTheOnlyRoot",
                  [](auto& d, auto& pool, auto&) {
                    d.place(SR::First, pool);
                    // The file still exists but has no bytes, which a test for existence alone
                    // would let through.
                    d.makeEmpty(SR::First, pool, DeviceContent::fileList(pool).back());
                  },
                  false},
        CheckCase{"NoContent", [](auto&, auto&, auto&) {}, false}),
    [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumora::e2e
