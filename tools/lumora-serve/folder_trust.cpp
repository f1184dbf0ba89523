#include "lumora-serve/folder_trust.h"

#include <fcntl.h>
#include <linux/posix_acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "lumora-serve/access_list.h"
#include "lumora-serve/account_name.h"
#include "lumora-serve/nginx_process.h"
#include "lumora-serve/owned_fd.h"

namespace lumora::serve {
namespace {

std::string groupWritable(gid_t gid) {
  return "the group " + groupName(gid) + " (it is group-writable, and not sticky)";
}

// Who besides owner an access-control list lets write in the folder; empty:
// no one. Each entry but the owner's and others' is limited by the mask.
std::string listedWriter(const std::vector<AclEntry>& list, const struct stat& st, uid_t owner) {
  std::uint16_t mask = ACL_READ | ACL_WRITE | ACL_EXECUTE;
  for (const AclEntry& e : list)
    if (e.tag == ACL_MASK) mask = e.perm;
  const auto writes = [mask](const AclEntry& e) { return (e.perm & mask & ACL_WRITE) != 0; };
  // The owner is judged by the owner's own entry, never by one naming them.
  for (const AclEntry& e : list)
    if (e.tag == ACL_USER && e.id != owner && writes(e))
      return userName(e.id) + " (an access-control list lets them write, and it is not sticky)";
  for (const AclEntry& e : list)
    if (e.tag == ACL_GROUP_OBJ && writes(e))
      return groupWritable(st.st_gid);
  for (const AclEntry& e : list)
    if (e.tag == ACL_GROUP && writes(e))
      return "the group " + groupName(e.id) + " (an access-control list lets it write, and it is not sticky)";
  return {};
}

// Who besides owner can rename or replace what is in the folder; empty: no one.
std::string othersWho(int fd, const struct stat& st, uid_t owner) {
  if (st.st_uid != owner) return userName(st.st_uid) + ", its owner";
  if ((st.st_mode & S_ISVTX) != 0) return {};
  if ((st.st_mode & S_IWOTH) != 0) return "every user (it is writable by all, and not sticky)";
  try {
    if (const auto list = accessList(fd)) return listedWriter(*list, st, owner);
  } catch (const std::runtime_error&) {
    // A list not read is judged by the mode, whose group bits are its mask.
  }
  if ((st.st_mode & S_IWGRP) != 0) return groupWritable(st.st_gid);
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
    if (std::string who = othersWho(at.get(), st, owner); !who.empty()) return OtherWriter{here.string(), who};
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
