#pragma once
// One run of lumora-pack: read and check the banks, then write the content
// modules, the trees and the digest manifest. Nothing is written unless every
// selected bank passes.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace lumora::pack {

struct PackOptions {
  std::filesystem::path bankDir = "content";
  std::optional<std::filesystem::path> serverTree;  // DIR/Lumora/<server folder>/<file>.lcm
  std::optional<std::filesystem::path> deviceTree;  // DIR/Kova/Lumora/<device folder>/<file>.lcm
  std::optional<std::filesystem::path> manifest;    // digests of everything written
  std::vector<std::string> pools;                   // server folders; empty: every bank found
};

// The process exit status: 0 when everything asked for was written (or, with
// no output asked for, every bank passed), 1 otherwise; reasons go to err.
int runPack(const PackOptions& options, std::ostream& out, std::ostream& err);

}  // namespace lumora::pack
