#include "download/progress_text.h"

#include <cmath>

namespace lumora {

std::string progressText(std::uint64_t loaded, std::uint64_t total) {
  if (total == 0) return std::to_string(loaded) + " bytes";
  double percent = static_cast<double>(loaded) / static_cast<double>(total) * 100.0;
  // std::round takes halves away from zero, which for these counts is up.
  return std::to_string(static_cast<std::uint64_t>(std::round(percent))) + "%";
}

}  // namespace lumora
