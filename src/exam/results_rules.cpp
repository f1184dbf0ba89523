/*
 * Reads a recorded answer from the store and turns a score text into a mark frame.
 */
#include "exam/results_rules.h"

#include <array>

namespace lumora {

bool storeHoldsOne(const SharedStore& store, const std::string& key) {
  auto v = store.get(key);
  if (!v) return false;
  if (const auto* i = std::get_if<std::int64_t>(&*v)) return *i == 1;
  if (const auto* d = std::get_if<double>(&*v)) return *d == 1.0;
  return false;
}

// Whole texts are compared: "7" gives 2, while "10" and an empty text give 1.
int gradeFrame(const std::string& scoreText) {
  static const std::array<const char*, 10> belowTen{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
  for (const char* t : belowTen)
    if (scoreText == t) return 2;
  return 1;
}

}  // namespace lumora
