#pragma once
// Whether a folder is one only its owner can change: the folder, and every
// folder above it, is the owner's and writable by no one else unless sticky
// (where only an entry's owner may rename or remove it). A folder's
// access-control list counts: whom it lets write, within its mask.
//
// Another user who can change one of them can rename what the owner keeps
// there aside and put files of their own at its names, which the owner then
// uses.
#include <sys/types.h>

#include <optional>
#include <string>

namespace lumora::serve {

// The first folder on the way that someone else can change, and who.
struct OtherWriter {
  std::string folder;  // its path
  // "daemon, its owner", "every user (...)", "the group staff (...)",
  // "daemon (an access-control list ...)"
  std::string who;
};

// Checks the folder held open at folderFd along its real path, from /, with
// no link followed; nullopt when only owner can change it or any folder
// above it. A path that no longer leads to the folder held (moved while it
// was checked) is reported as changeable too.
std::optional<OtherWriter> otherWriter(int folderFd, uid_t owner);

}  // namespace lumora::serve
