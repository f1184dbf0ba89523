#include "lumora-serve/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "lumora-serve/owned_fd.h"

namespace lumora::serve {
namespace {

// Deeper than any folder nginx makes; a deeper tree is left rather than
// walked on without bound.
constexpr int MaxDepth = 64;
// Entries made while the folder is emptied are looked for again this often.
constexpr int Rounds = 4;

bool removeIn(int folderFd, int depth);

bool removeEntry(int parentFd, const std::string& name, int depth) {
  // Two tries: what was a folder at the first may be a link or a file at the second.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    if (depth >= MaxDepth) return false;
    OwnedFd sub(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub) {
      if (errno == ENOENT) return true;
      if (errno == ELOOP || errno == ENOTDIR) continue;
      return false;
    }
    const bool emptied = removeIn(sub.get(), depth + 1);
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
    if (errno != ENOTDIR || !emptied) return false;
  }
  return false;
}

bool removeIn(int folderFd, int depth) {
  for (int round = 0; round < Rounds; ++round) {
    const auto names = entryNames(folderFd);
    if (names.empty()) return true;
    for (const auto& name : names) removeEntry(folderFd, name, depth);
  }
  return entryNames(folderFd).empty();
}

}  // namespace

std::vector<std::string> entryNames(int folderFd) {
  std::vector<std::string> names;
  DIR* d = ::fdopendir(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!d) return names;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  return names;
}

bool removeContents(int folderFd) { return removeIn(folderFd, 0); }

bool removeTreeAt(int parentFd, const std::string& name) { return removeEntry(parentFd, name, 0); }

}  // namespace lumora::serve
