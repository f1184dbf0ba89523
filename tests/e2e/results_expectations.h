#pragma once
// What the results screen must show for a given store: the score over the
// whole pool, the grade mark, the 20 rows of the draw with their marks, and
// the debug lines its script writes.
#include <string>
#include <vector>

#include "display_query.h"
#include "e2e_fixture.h"

namespace lumora::e2e {

// 1 when the store holds the whole number 1 under the key.
bool storeHoldsOne(const Json& store, const std::string& key);
// The number of pool questions whose last answer was option 1.
int scoreOf(const Json& store, int poolSize);

// Checks the results screen and the lines written on its way in against the
// store the screen read.
void expectResultsMatchStore(const ScreenView& screen, const std::vector<std::string>& lines, const Json& store,
                             const std::vector<std::string>& draw, int poolSize);

// The answer keys one answer leaves: "varQ<n>" = option, "varQ_<n>" = 1 for option 1, else 0.
void recordAnswer(Json& store, int question, int option);

// Passes when the run ended with status 0 and printed every checkpoint of the script.
::testing::AssertionResult ranToEnd(const AppOutput& out, const AppScript& script);

}  // namespace lumora::e2e
