#pragma once
// Whole-file reads and durable, atomic whole-file replacement.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumora {

using Bytes = std::vector<std::uint8_t>;

enum class Durability {
  // fsync the file and its folder too: a power loss leaves the old or the new contents.
  Durable,
  // Atomic against a crash of the app only; for files that can be fetched again
  // and are checked before use (downloaded content).
  Replaceable,
};

// Writes to a fresh temporary file beside the target and renames it over the
// target, creating missing folders first, so a crash at any moment leaves
// either the old or the new contents. The temporary name is random and made
// with O_EXCL|O_NOFOLLOW, so nothing planted at it can redirect the write;
// the target's own temporaries left by earlier runs are removed first (see
// removeAtomicLeftovers). Returns an error text, empty on success.
std::string writeFileAtomic(const std::filesystem::path& target, const Bytes& bytes,
                            Durability durability = Durability::Durable);

// As writeFileAtomic, into the folder open at folderFd (an O_PATH descriptor
// will do) under name, a single component: nothing on the folder's path is
// looked up again, and a link at name is replaced, never followed. The folder
// must exist. shownAs names the target in the error text.
std::string writeFileAtomicAt(int folderFd, const std::string& name, const Bytes& bytes, Durability durability,
                              const std::filesystem::path& shownAs);

// Removes the temporaries that writeFileAtomic left beside this target in runs
// that were killed: regular files named exactly as it names them for this
// target ("<name>.lumora-tmp-<pid>-<12 of [0-9a-z]>") and untouched for an
// hour, whatever their pid (a writer in another pid namespace shows a pid
// that means nothing here). Nothing else in the folder is touched, links and
// folders of such a name included. Returns how many went.
int removeAtomicLeftovers(const std::filesystem::path& target);

// Reads a regular file whole; nullopt when it is missing, unreadable, not a
// regular file (a FIFO or device is opened without blocking and refused), or
// larger than maxBytes. `why`, when given, gets the reason.
std::optional<Bytes> readFileWhole(const std::filesystem::path& path, std::uint64_t maxBytes,
                                   std::string* why = nullptr);

}  // namespace lumora
