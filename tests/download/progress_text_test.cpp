#include <gtest/gtest.h>

#include <cstdint>

#include "download/progress_text.h"

namespace lumora {
namespace {

struct PercentRow {
  std::uint64_t loaded;
  std::uint64_t total;
  const char* text;
};

const PercentRow kRows[] = {
    {0, 1000, "0%"},
    {1, 8, "13%"},      // 12.5: halves go up
    {3, 8, "38%"},      // 37.5
    {5, 8, "63%"},      // 62.5
    {1, 3, "33%"},
    {2, 3, "67%"},
    {994, 1000, "99%"},
    {199, 200, "100%"}, // 99.5 already shows as complete
    {200, 200, "100%"},
    {1, 200, "1%"},     // 0.5
    {4, 1000, "0%"},
    // Counts beyond 32 bits.
    {5'000'000'000ull, 10'000'000'000ull, "50%"},
    {(1ull << 40) - 1, 1ull << 40, "100%"},
    // No length announced: the bytes received, never a percentage.
    {12345, 0, "12345 bytes"},
    {0, 0, "0 bytes"},
};

TEST(ProgressText, RoundsTheShareToTheNearestPercentWithHalvesUp) {
  for (const auto& r : kRows) EXPECT_EQ(progressText(r.loaded, r.total), r.text) << r.loaded << " of " << r.total;
}

}  // namespace
}  // namespace lumora
