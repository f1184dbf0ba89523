#pragma once
// What a file's percentage field shows for a progress report of its download.
#include <cstdint>
#include <string>

namespace lumora {

// Bytes loaded over the announced total, times 100, as a 64-bit floating value
// rounded to the nearest whole number with halves going up, then "%": 1 of 8
// is "13%", 199 of 200 already "100%". A response that announced no length
// (total 0) shows the bytes received instead ("12345 bytes"), so its field
// never reads "100%".
std::string progressText(std::uint64_t loaded, std::uint64_t total);

}  // namespace lumora
