#pragma once
// A file's POSIX access-control list, read in the kernel's own xattr format
// (<linux/posix_acl_xattr.h>), so that no library is needed.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumora::serve {

struct AclEntry {
  std::uint16_t tag;   // ACL_USER_OBJ, ACL_USER, ... ACL_OTHER (<linux/posix_acl.h>)
  std::uint16_t perm;  // ACL_READ | ACL_WRITE | ACL_EXECUTE
  std::uint32_t id;    // the user of ACL_USER, the group of ACL_GROUP
};

// The access list of the file held open at fd, which may be an O_PATH
// descriptor; nullopt when it has none or its file system keeps none.
// Throws std::runtime_error when it has one that cannot be read or parsed.
std::optional<std::vector<AclEntry>> accessList(int fd);

// The entries of an xattr value; nullopt when it is not a valid access list.
std::optional<std::vector<AclEntry>> parseAccessList(std::string_view value);

}  // namespace lumora::serve
