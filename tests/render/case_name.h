#pragma once
#include <cctype>
#include <string>

namespace lumora::testing {

// A test-case description made fit for a GoogleTest parameter name.
inline std::string caseName(std::string what) {
  for (auto& ch : what)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return what;
}

}  // namespace lumora::testing
