#pragma once
// The exam's random draw: the pool reordered with a comparison that answers at
// random, through the platform's sort that stays safe with such a comparison.
#include <string>
#include <vector>

namespace lumora {

// The comparison's answer for a random number r in [0, 1): 1 (after) when r is
// above one half, otherwise -1 (before), one half included. Never 0.
int randomizeAnswer(double r);

// "Q1" to "Q<poolSize>" in ascending order.
std::vector<std::string> poolIdentifiers(int poolSize);

// The identifiers joined by commas, as the draw is written to the debug output.
std::string joinWithCommas(const std::vector<std::string>& ids);

}  // namespace lumora
