/*
 * Turns a request path into the file to send in two stages: its segments are first checked as
 * text, then the joined path is resolved through its links and must still name a regular file
 * below root.
 */
#include "lumora-serve/content_path.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace lumora::serve {
namespace {

constexpr std::size_t MaxPathLength = 4096;

// True when inner lies strictly below outer, compared name by name (so that
// "/srv/tree2" is not taken to be inside "/srv/tree").
bool isBelow(const std::filesystem::path& outer, const std::filesystem::path& inner) {
  // For /srv/tree and /srv/tree/a the outer path is used up while "a" remains, so it is below; for
  // two equal paths nothing remains, and the root itself is refused.
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end() && i != inner.end();
}

}  // namespace

std::optional<std::filesystem::path> resolveContentPath(const std::filesystem::path& root, const std::string& path) {
  if (path.empty() || path.front() != '/' || path.size() > MaxPathLength) return std::nullopt;
  if (path.find('\0') != std::string::npos) return std::nullopt;

  std::filesystem::path candidate = root;
  std::string_view rest(path);
  rest.remove_prefix(1);
  while (true) {
    std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
    candidate /= std::filesystem::path(std::string(segment));
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }

  std::error_code ec;
  // Fails through ec for a path that does not exist, so a missing file is also nullopt.
  std::filesystem::path real = std::filesystem::canonical(candidate, ec);
  if (ec || !isBelow(root, real)) return std::nullopt;
  if (!std::filesystem::is_regular_file(real, ec) || ec) return std::nullopt;
  return real;
}

}  // namespace lumora::serve
