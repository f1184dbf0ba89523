#pragma once
// Removing a folder and all it holds through descriptors. Each folder is
// opened from the one above it with no link followed, and each entry is
// removed by its name in the folder held. A folder swapped for a link, or
// renamed, while the walk goes on never turns it outside the tree.
//
// Each entry is looked at once, however deep the tree: what cannot be
// removed is left and named, never tried again in the same walk.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace lumora::serve {

// What a removal could not remove. Only the deepest entry of each failure is
// named, not every folder above it that could not be emptied for its sake.
class Removal {
 public:
  struct Left {
    std::string path;  // relative to the folder the removal started in
    std::string why;
  };
  static constexpr std::size_t MaxNamed = 10;

  void leave(std::string path, std::string why);
  bool complete() const { return count_ == 0; }
  std::size_t count() const { return count_; }
  const std::vector<Left>& named() const { return named_; }  // the first MaxNamed

 private:
  std::vector<Left> named_;
  std::size_t count_ = 0;
};

// Deeper than any folder nginx makes: a deeper tree is left, not walked on.
inline constexpr int MaxRemovalDepth = 64;

// The names in the folder open at folderFd but "." and "..", read through a
// description of its own (no offset of the caller's moves); nullopt, with
// errno set, when the folder could not be read.
std::optional<std::vector<std::string>> entryNames(int folderFd);

// Removes everything in the folder open at folderFd, a link as the link
// itself, but the names in keep.
Removal removeContents(int folderFd, const std::vector<std::string>& keep = {});

// Removes name in the folder open at parentFd and, when it is a folder,
// everything below it. A missing name is no failure.
Removal removeTreeAt(int parentFd, const std::string& name);

}  // namespace lumora::serve
