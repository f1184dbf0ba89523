#pragma once
// Whole-file reads and durable, atomic whole-file replacement.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

using Bytes = std::vector<std::uint8_t>;

// Writes to a temporary file beside the target, fsyncs it, renames it over the
// target and fsyncs the folder, creating missing folders first. A crash at any
// moment leaves either the old or the new contents. Returns an error text, empty on success.
std::string writeFileAtomic(const std::filesystem::path& target, const Bytes& bytes);

// Reads a regular file whole; nullopt when it is missing, unreadable, not a
// regular file, or larger than maxBytes.
std::optional<Bytes> readFileWhole(const std::filesystem::path& path, std::uint64_t maxBytes);

}  // namespace lumora
