#include "lumora-serve/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lumora-serve/owned_fd.h"

namespace lumora::serve {
namespace {

std::string errorText(int error) { return std::strerror(error); }

std::string joined(const std::string& at, const std::string& name) { return at.empty() ? name : at + "/" + name; }

// The mount a folder is on: a mount point below the folder removed is left
// with what it holds, never emptied.
std::optional<unsigned long long> mountOf(int fd) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0 && (sx.stx_mask & STATX_MNT_ID) != 0) return sx.stx_mnt_id;
  struct stat st {};
  if (::fstat(fd, &st) == 0) return static_cast<unsigned long long>(st.st_dev);
  return std::nullopt;
}

struct Walk {
  Removal removal;
  std::vector<std::string> keep;  // names left at the top

  void removeIn(int folderFd, const std::string& at, int depth);
  void removeEntry(int parentFd, const std::string& name, const std::string& path, int depth);
};

void Walk::removeIn(int folderFd, const std::string& at, int depth) {
  const auto names = entryNames(folderFd);
  if (!names) {
    removal.leave(at.empty() ? "." : at, "cannot list it: " + errorText(errno));
    return;
  }
  for (const auto& name : *names) {
    if (depth == 0 && std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
    removeEntry(folderFd, name, joined(at, name), depth);
  }
}

void Walk::removeEntry(int parentFd, const std::string& name, const std::string& path, int depth) {
  // Two tries: what was a folder at the first may be a link or a file at the second.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (::unlinkat(parentFd, name.c_str(), 0) == 0 || errno == ENOENT) return;
    const int unlinkError = errno;
    OwnedFd sub(::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!sub) {
      if (errno == ENOENT) return;
      // Not a folder: it could not be removed for the first reason, unless
      // it was one a moment ago.
      if ((errno == ENOTDIR || errno == ELOOP) && unlinkError == EISDIR && attempt == 0) continue;
      removal.leave(path, errorText(errno == ENOTDIR || errno == ELOOP ? unlinkError : errno));
      return;
    }
    if (depth >= MaxRemovalDepth) {
      removal.leave(path, "more than " + std::to_string(MaxRemovalDepth) + " folders deep");
      return;
    }
    if (mountOf(sub.get()) != mountOf(parentFd)) {
      removal.leave(path, "another file system is mounted there");
      return;
    }
    const std::size_t before = removal.count();
    removeIn(sub.get(), path, depth + 1);
    if (::unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return;
    // A folder that kept what was named below it is not named again.
    if (removal.count() == before) removal.leave(path, errorText(errno));
    return;
  }
}

}  // namespace

void Removal::leave(std::string path, std::string why) {
  if (named_.size() < MaxNamed) named_.push_back({std::move(path), std::move(why)});
  ++count_;
}

std::optional<std::vector<std::string>> entryNames(int folderFd) {
  OwnedFd own(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  DIR* d = own ? ::fdopendir(own.get()) : nullptr;
  if (!d) return std::nullopt;
  own.release();  // the stream has it now
  std::vector<std::string> names;
  int error = 0;
  while (true) {
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      error = errno;
      break;
    }
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(d);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return names;
}

Removal removeContents(int folderFd, const std::vector<std::string>& keep) {
  Walk walk{{}, keep};
  walk.removeIn(folderFd, "", 0);
  return walk.removal;
}

Removal removeTreeAt(int parentFd, const std::string& name) {
  Walk walk;
  walk.removeEntry(parentFd, name, name, 0);
  return walk.removal;
}

}  // namespace lumora::serve
