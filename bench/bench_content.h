#pragma once
// A data folder with a pool's sample content placed on the simulated device,
// and the build's digest manifest, for benchmarks.
#include <filesystem>
#include <string>
#include <vector>

#include "common/subject_term.h"
#include "platform/runtime.h"
#include "test_support.h"

namespace lumora::bench {

std::filesystem::path shareDir();
// Copies the pool's server files under the first storage root of the data folder;
// returns the host paths written, in list order.
std::vector<std::filesystem::path> installPool(const std::filesystem::path& dataDir, const SubjectTerm& term);
// A runtime configuration on dataDir with the build's manifest.
RuntimeConfig benchConfig(const std::filesystem::path& dataDir);

}  // namespace lumora::bench
