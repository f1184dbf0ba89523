#include "lumora-serve/folder_trust.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "lumora-serve/account_name.h"
#include "lumora-serve/nginx_process.h"
#include "lumora-serve/owned_fd.h"

namespace lumora::serve {
namespace {

// Who besides owner can rename or replace what is in the folder; empty: no one.
std::string othersWho(const struct stat& st, uid_t owner) {
  if (st.st_uid != owner) return userName(st.st_uid) + ", its owner";
  if ((st.st_mode & S_ISVTX) != 0) return {};
  if ((st.st_mode & S_IWOTH) != 0) return "every user (it is writable by all, and not sticky)";
  if ((st.st_mode & S_IWGRP) != 0) return "the group " + groupName(st.st_gid) + " (it is group-writable, and not sticky)";
  return {};
}

}  // namespace

std::optional<OtherWriter> otherWriter(int folderFd, uid_t owner) {
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::read_symlink(descriptorPath(folderFd), ec);
  struct stat held {};
  if (ec || !real.is_absolute() || ::fstat(folderFd, &held) != 0) return OtherWriter{descriptorPath(folderFd), "anyone (it has no path)"};

  // Each folder of the path as it stands now, the way nginx will reach it.
  OwnedFd at(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::filesystem::path here = "/";
  for (auto part = std::next(real.begin());; ++part) {
    struct stat st {};
    if (!at || ::fstat(at.get(), &st) != 0) return OtherWriter{here.string(), "anyone (it moved while it was checked)"};
    if (std::string who = othersWho(st, owner); !who.empty()) return OtherWriter{here.string(), who};
    if (part == real.end() || part->empty()) {
      if (st.st_dev != held.st_dev || st.st_ino != held.st_ino)
        return OtherWriter{real.string(), "anyone (it moved while it was checked)"};
      return std::nullopt;
    }
    here /= *part;
    at = OwnedFd(::openat(at.get(), part->c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
}

}  // namespace lumora::serve
