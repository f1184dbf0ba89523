#pragma once
// Removing a folder and all it holds through descriptors: each folder is
// opened from the one above it with no link followed, and each entry is
// removed by its name in the folder held, so that a folder swapped for a
// link, or renamed, while the walk goes on never turns the removal to
// anything outside the tree.
#include <string>
#include <vector>

namespace lumora::serve {

// The names in the folder open at folderFd but "." and "..", read through a
// description of its own (no offset of the caller's moves).
std::vector<std::string> entryNames(int folderFd);

// Removes everything in the folder open at folderFd, a link as the link
// itself. False when something could not be removed (it is left).
bool removeContents(int folderFd);

// Removes name in the folder open at parentFd and, when it is a folder,
// everything below it. A missing name is no failure.
bool removeTreeAt(int parentFd, const std::string& name);

}  // namespace lumora::serve
