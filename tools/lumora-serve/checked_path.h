#pragma once
// Paths given to lumora-serve, opened one component at a time on the
// descriptors found on the way (from /, or from the working folder for a
// relative path). What is checked is what is then used: nothing renamed or
// linked on the path afterwards changes it.
//
// Started by root, a symbolic link on the way is followed only where root
// owns it. A link that another user owns could lead root's server to what
// only root, or a third user, may read or write, and is refused.
#include <sys/types.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "lumora-serve/owned_fd.h"

namespace lumora::serve {

// Whose symbolic links a walk follows.
struct LinkRule {
  bool anyOwner = true;  // every link, as the kernel itself does
  uid_t owner = 0;       // otherwise only this user's links
  bool follows(uid_t linkOwner) const { return anyOwner || linkOwner == owner; }
};

// Root follows only root's links (a system's own, such as /lib -> usr/lib);
// any other user follows every link, as with any path they give.
LinkRule linkRuleFor(uid_t euid);

// A link on the path that the rule does not follow.
class LinkRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An O_PATH descriptor of what path names, every link on the way (the last
// component included) followed by the rule. Throws LinkRefused naming the
// link; when the path cannot be walked, returns no descriptor with errno set.
OwnedFd openChecked(const std::filesystem::path& path, const LinkRule& rule);

// Where a file is to be written: its folder, held open, and its name in it.
struct CheckedTarget {
  OwnedFd folder;
  std::string name;
};

// The folder of the file path names, walked as openChecked does and made
// where it is missing, and the file's name. A link already at that name is
// checked by the rule too (a writer replaces it, never follows it). Throws
// LinkRefused naming the link, and std::runtime_error when path names no
// file or its folder cannot be made.
CheckedTarget openCheckedTarget(const std::filesystem::path& path, const LinkRule& rule);

}  // namespace lumora::serve
