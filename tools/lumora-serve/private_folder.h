#pragma once
// The folder a run keeps nginx's configuration, the server's key, nginx's pid
// file and logs in: made fresh in the temporary folder, entered by no one
// else, locked for as long as the run lives, and held open. Every file of it
// is made anew (never through a link, FIFO or file already at its name), read
// back and removed through the folder held, and the folder itself is removed
// through descriptors. nginx, which needs paths, gets the folder's real path;
// started by root, that path is one no other user can change (see
// folder_trust.h), and a temporary folder that another user can change is
// refused.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "lumora-serve/owned_fd.h"

namespace lumora::serve {

// The folder private folders are made in, held open, and its real path.
struct TempBase {
  OwnedFd fd;
  std::filesystem::path path;
};

// The temporary folder the environment names (TMPDIR, TMP, TEMP or TEMPDIR,
// as the C++ library reads them; /tmp when none names a folder, or when its
// path could not stand in nginx's configuration). Started by root (euid 0),
// it is walked by root's link rule and must be one no other user can change;
// otherwise std::runtime_error says which folder, who can change it and what
// to do, and nothing is made there.
TempBase openTempBase(uid_t euid);
// The same for a setting given: the variable's name ("" for none) and value.
TempBase openTempBase(const std::string& variable, const std::string& value, uid_t euid);

class PrivateFolder {
 public:
  // Removes the folders that killed runs of this user left in base, then
  // makes, opens and locks a fresh one. Throws std::runtime_error.
  explicit PrivateFolder(TempBase base);
  ~PrivateFolder();  // remove()
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // A new file of ours (0600) holding text; throws when the name is taken or
  // it cannot be written.
  void write(const std::string& name, const std::string& text);
  // A new empty file of ours, open for writing; throws as write() does.
  OwnedFd create(const std::string& name);
  // A regular file's bytes (its last MaxReadBytes); empty when it is
  // missing or not a regular file.
  std::string read(const std::string& name) const;
  // Removes the entry at name, a folder with what it holds; missing is fine.
  void erase(const std::string& name);
  // Removes the folder and all it holds; idempotent.
  void remove();

  static constexpr std::size_t MaxReadBytes = std::size_t{1024} * 1024;

 private:
  OwnedFd base_;
  std::string name_;
  OwnedFd folder_;  // also the run's lock
  std::filesystem::path path_;
};

}  // namespace lumora::serve
