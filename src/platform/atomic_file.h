#pragma once
// Whole-file reads and durable, atomic whole-file replacement.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

using Bytes = std::vector<std::uint8_t>;

enum class Durability {
  // fsync the file and its folder too: a power loss leaves the old or the new contents.
  Durable,
  // Atomic against a crash of the app only; for files that can be fetched again
  // and are checked before use (downloaded content).
  Replaceable,
};

// Writes to a temporary file beside the target and renames it over the target,
// creating missing folders first, so a crash at any moment leaves either the
// old or the new contents. Returns an error text, empty on success.
std::string writeFileAtomic(const std::filesystem::path& target, const Bytes& bytes,
                            Durability durability = Durability::Durable);

// Reads a regular file whole; nullopt when it is missing, unreadable, not a
// regular file, or larger than maxBytes.
std::optional<Bytes> readFileWhole(const std::filesystem::path& path, std::uint64_t maxBytes);

}  // namespace lumora
