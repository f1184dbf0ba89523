/*
 * Compares pageRow() with a table of expected rows for each question pool, then checks the stop
 * frames of the layouts and a few rows one by one. The table lists only exceptions: a question in
 * none of its sets should have two options and the standard layout, unless its term says it has
 * feedback.
 */
#include <gtest/gtest.h>

#include <set>

#include "common/content_files.h"
#include "pools/page_table.h"

namespace lumora {
namespace {

// Adds a to b, both ends included, to more, so calls can nest: span(10, 12, span(18, 24, {36}))
// holds 10 to 12, 18 to 24 and 36.
std::set<int> span(int a, int b, std::set<int> more = {}) {
  for (int i = a; i <= b; ++i) more.insert(i);
  return more;
}

// The rows as the pools' tables list them, with the rows left open decided:
// see docs/pools.md.
struct PoolRows {
  const char* pool;
  // Question numbers with three options. A number may also be in a layout set, as 23 of Math_01
  // is, because options and layout are checked separately.
  std::set<int> three;
  std::set<int> extended;
  std::set<int> shortened;
};

const PoolRows expected[] = {
    {"Math_01", span(1, 23), {23}, {}},
    {"Math_02", span(1, 30), {}, {}},
    {"Scienc_01", span(1, 33), {}, {49, 50}},
    {"Scienc_02", span(1, 24, {27}), {}, {}},
    {"SocialStudies_01", span(1, 29), {}, {}},
    {"SocialStudies_02", span(10, 12, span(18, 24, {36, 40, 41, 44, 52, 53, 54, 59, 60})), {}, {}},
};

TEST(PageTable, EveryRowOfEveryPool) {
  for (const auto& p : expected) {
    const auto& term = *findSubjectTerm(p.pool);
    for (int n = 1; n <= term.poolSize; ++n) {
      SCOPED_TRACE(std::string(p.pool) + " Q" + std::to_string(n));
      auto row = pageRow(term, n);
      EXPECT_EQ(row.optionCount, p.three.count(n) ? 3 : 2);
      // The order decides: a feedback page gets the long layout even if its number were listed as
      // extended or shortened.
      PageLayout layout = term.hasFeedback(n) ? LongFeedbackLayout
                          : p.extended.count(n) ? ExtendedLayout
                          : p.shortened.count(n) ? ShortenedLayout
                                                 : StandardLayout;
      EXPECT_EQ(row.layout, layout);
      if (term.hasFeedback(n)) {
        EXPECT_EQ(row.optionCount, 2) << "feedback pages have two options";
      }
    }
  }
}

TEST(PageTable, StopFramesOfTheLayouts) {
  // The feedback stop lies 80 frames after the question stop, as in 1830 - 1750, except in the
  // long layout, where the gap is 3486 - 1750 = 1736.
  struct Case { PageLayout l; int q; int f; };
  for (auto c : {Case{StandardLayout, 1750, 1830}, Case{LongFeedbackLayout, 1750, 3486},
                 Case{ExtendedLayout, 2002, 2082}, Case{ShortenedLayout, 1736, 1816}}) {
    EXPECT_EQ(c.l.questionStop, c.q);
    EXPECT_EQ(c.l.feedbackStop, c.f);
  }
}

TEST(PageTable, SpotChecksFromThePoolTables) {
  auto row = [](const char* pool, int n) { return pageRow(*findSubjectTerm(pool), n); };
  // The same number can differ between pools: 23 is extended here and standard in Math_02.
  EXPECT_EQ(row("Math_01", 23).layout, ExtendedLayout);
  EXPECT_EQ(row("Math_02", 23).layout, StandardLayout);
  EXPECT_EQ(row("Math_02", 24).optionCount, 3);
  EXPECT_EQ(row("Math_01", 24).optionCount, 2);
  EXPECT_EQ(row("Scienc_01", 49).layout, ShortenedLayout);
  EXPECT_EQ(row("Scienc_01", 60).layout, LongFeedbackLayout);
  EXPECT_EQ(row("Scienc_02", 55).layout, LongFeedbackLayout);
  EXPECT_EQ(row("Scienc_02", 56).layout, StandardLayout);
  EXPECT_EQ(row("SocialStudies_02", 1).layout, LongFeedbackLayout);
  EXPECT_EQ(row("SocialStudies_02", 4).optionCount, 2);
  EXPECT_EQ(row("SocialStudies_02", 59).optionCount, 3);
  // Numbers run from 1 to the pool's size, so one past the end and zero both throw.
  EXPECT_THROW(row("Math_01", 35), std::out_of_range);
  EXPECT_THROW(row("Math_01", 0), std::out_of_range);
}

}  // namespace
}  // namespace lumora
