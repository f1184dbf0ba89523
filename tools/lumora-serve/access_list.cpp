#include "lumora-serve/access_list.h"

#include <endian.h>
#include <linux/posix_acl.h>
#include <linux/posix_acl_xattr.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "lumora-serve/nginx_process.h"

namespace lumora::serve {
namespace {

constexpr const char* AccessXattr = "system.posix_acl_access";
// One check of ENOTSUP covers a file system that says EOPNOTSUPP.
static_assert(ENOTSUP == EOPNOTSUPP);

}  // namespace

std::optional<std::vector<AclEntry>> parseAccessList(std::string_view value) {
  posix_acl_xattr_header header{};
  if (value.size() < sizeof header || (value.size() - sizeof header) % sizeof(posix_acl_xattr_entry) != 0)
    return std::nullopt;
  std::memcpy(&header, value.data(), sizeof header);
  if (le32toh(header.a_version) != POSIX_ACL_XATTR_VERSION) return std::nullopt;

  std::vector<AclEntry> entries;
  int owners = 0, groups = 0, others = 0, masks = 0, named = 0;
  for (std::size_t at = sizeof header; at < value.size(); at += sizeof(posix_acl_xattr_entry)) {
    posix_acl_xattr_entry raw{};
    std::memcpy(&raw, value.data() + at, sizeof raw);
    const AclEntry e{le16toh(raw.e_tag), le16toh(raw.e_perm), le32toh(raw.e_id)};
    switch (e.tag) {
      case ACL_USER_OBJ: ++owners; break;
      case ACL_GROUP_OBJ: ++groups; break;
      case ACL_OTHER: ++others; break;
      case ACL_MASK: ++masks; break;
      case ACL_USER:
      case ACL_GROUP: ++named; break;
      default: return std::nullopt;  // a tag whose meaning is not known cannot be judged
    }
    entries.push_back(e);
  }
  // As the kernel keeps one: the three of the mode once each, and a mask where anyone is named.
  if (owners != 1 || groups != 1 || others != 1 || masks > 1 || (named > 0 && masks != 1)) return std::nullopt;
  return entries;
}

std::optional<std::vector<AclEntry>> accessList(int fd) {
  // fgetxattr refuses an O_PATH descriptor; its /proc link leads to the file held.
  const std::string path = descriptorPath(fd);
  for (int tries = 0; tries < 4; ++tries) {
    const ssize_t size = ::getxattr(path.c_str(), AccessXattr, nullptr, 0);
    if (size < 0) {
      // ENODATA: it has none; ENOTSUP: its file system keeps none.
      if (errno == ENODATA || errno == ENOTSUP) return std::nullopt;
      break;
    }
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = value.empty() ? 0 : ::getxattr(path.c_str(), AccessXattr, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      if (auto entries = parseAccessList(value)) return entries;
      throw std::runtime_error("an access-control list this program does not know the form of");
    }
    if (errno == ENODATA) return std::nullopt;  // removed between the two reads
    if (errno != ERANGE) break;                 // ERANGE: it grew between them
  }
  throw std::system_error(errno, std::generic_category(), "cannot read an access-control list");
}

}  // namespace lumora::serve
