#pragma once
// Maps a request path onto a regular file inside the served tree. A request
// from the network is hostile until shown otherwise: no "." or ".." segments,
// no empty segments (which would make the rest an absolute path), no NUL, and
// symbolic links may point anywhere inside the tree but never out of it.
#include <filesystem>
#include <optional>
#include <string>

namespace lumora::serve {

// root must be canonical (absolute, no symbolic links). path is the decoded
// request path ("/Lumora/Math_01/q01.lcm"). Returns the canonical path of a
// regular file inside root, or nullopt.
std::optional<std::filesystem::path> resolveContentPath(const std::filesystem::path& root, const std::string& path);

}  // namespace lumora::serve
