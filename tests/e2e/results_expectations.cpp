/*
 * Derives the expected results screen from a store and a draw and checks a dump of the app against
 * it. The score counts right answers over the whole pool, while the row marks follow the 20 drawn
 * ids. recordAnswer writes the keys that the checks read, so a test can build the store it expects
 * by itself.
 */
#include "results_expectations.h"

namespace lumora::e2e {

bool storeHoldsOne(const Json& store, const std::string& key) {
  auto it = store.find(key);
  // is_number turns away true and text, and the comparison as double takes 1 and 1.0 alike.
  return it != store.end() && it->is_number() && it->get<double>() == 1.0;
}

int scoreOf(const Json& store, int poolSize) {
  int score = 0;
  for (int n = 1; n <= poolSize; ++n) score += storeHoldsOne(store, "varQ_" + std::to_string(n)) ? 1 : 0;
  return score;
}

void expectResultsMatchStore(const ScreenView& screen, const std::vector<std::string>& lines, const Json& store,
                             const std::vector<std::string>& draw, int poolSize) {
  // The rows below index the draw up to 19; a failed ASSERT leaves only this function, not the
  // calling test.
  ASSERT_EQ(draw.size(), 20u);
  EXPECT_EQ(screen.examFrame(), 3) << "not on the results screen";
  const int score = scoreOf(store, poolSize);
  EXPECT_EQ(screen.examText("total_ex"), std::to_string(score)) << "store: " << store;
  EXPECT_EQ(screen.examFrameOf("deg"), score >= 10 ? 1 : 2) << "grade mark for a score of " << score;

  std::vector<std::string> expectedLines;
  // These lines go by question number, 1 to 20 of the pool, and not by the slots of the draw; the
  // rows further down go by the drawn ids.
  for (int n = 1; n <= 20; ++n)
    expectedLines.push_back("MarkQ" + std::to_string(n) + "=" +
                            (storeHoldsOne(store, "varQ_" + std::to_string(n)) ? "1" : "0"));
  expectedLines.push_back(draw[0]);  // the text of row 1, written once the marks are set
  EXPECT_EQ(lines, expectedLines);

  for (int k = 1; k <= 20; ++k) {
    const std::string& id = draw[static_cast<std::size_t>(k - 1)];
    EXPECT_EQ(screen.examText("t" + std::to_string(k - 1)), id) << "row " << k;
    const bool right = storeHoldsOne(store, "varQ" + id.substr(1));
    EXPECT_EQ(screen.examFrameOf("Q_" + std::to_string(k)), right ? 1 : 2) << "mark of row " << k << " (" << id << ")";
  }
}

void recordAnswer(Json& store, int question, int option) {
  store["varQ" + std::to_string(question)] = option;
  store["varQ_" + std::to_string(question)] = option == 1 ? 1 : 0;
}

::testing::AssertionResult ranToEnd(const AppOutput& out, const AppScript& script) {
  if (out.status != 0) return ::testing::AssertionFailure() << "the app ended with status " << out.status << "\n" << out.err;
  if (out.json.size() != script.checkpoints())
    return ::testing::AssertionFailure() << "the app printed " << out.json.size() << " of " << script.checkpoints()
                                         << " checkpoints\n" << out.err;
  return ::testing::AssertionSuccess();
}

}  // namespace lumora::e2e
