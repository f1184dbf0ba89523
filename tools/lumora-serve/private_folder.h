#pragma once
// The folder a run keeps nginx's configuration, the server's key, nginx's pid
// file and its logs in. It is made fresh in the temporary folder, for this
// user alone, and held open and locked for as long as the run lives.
//
// Every file in it is made anew, never through a link, FIFO or file already
// at its name, and is read back and removed through the folder held. nginx,
// which needs paths, gets the folder's real path. Started by root, that path
// is one no other user can change (see folder_trust.h).
//
// A run that was killed leaves its folder behind. The next run of the same
// user removes it, but only once nothing that run started can still use it.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "lumora-serve/owned_fd.h"

namespace lumora::serve {

// One line for the user: what was left behind, or a setting not used.
using Say = std::function<void(const std::string&)>;

// The folder private folders are made in, held open, and its real path.
struct TempBase {
  OwnedFd fd;
  std::filesystem::path path;
  // Why the setting read was not used, and which folder is used instead; empty when it was.
  std::string unused;
};

// The variables read for the temporary folder, first to last; the first one
// set is the setting.
inline constexpr const char* TempVariables[] = {"TMPDIR", "TMP", "TEMP", "TEMPDIR"};

// The temporary folder the environment names, or /tmp when none is set, or
// when the one set names no folder or a path nginx's configuration cannot
// hold. Started by root (euid 0), it is reached by root's link rule and must
// be one no other user can change: std::runtime_error otherwise, saying which
// folder, who can change it and what to do. Nothing is made there then.
TempBase openTempBase(uid_t euid);
// The same for a setting given: the variable's name ("" for none) and value.
TempBase openTempBase(const std::string& variable, const std::string& value, uid_t euid);

class PrivateFolder {
 public:
  // Removes what killed runs of this user left in base, then makes, opens and
  // locks a fresh folder. What it had to leave is told to say. Throws
  // std::runtime_error.
  explicit PrivateFolder(TempBase base, Say say = {});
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
  // Notes the nginx that uses this folder, before it runs: while it, or any
  // process of its session, lives, a later run leaves the folder alone.
  void noteServer(pid_t nginx);
  // Removes one entry, a folder with what it holds; missing is fine.
  void removeEntry(const std::string& name);
  // Removes the folder held and all it holds, and nothing else that is at its
  // name. What cannot be removed is left and told to say, and the owner file
  // is kept with it, so that a later run tries again. Idempotent.
  void remove();

  static constexpr std::size_t MaxReadBytes = std::size_t{1024} * 1024;

 private:
  // A forked copy of the process neither changes nor removes its parent's folder.
  void requireMaker() const;

  OwnedFd base_;
  OwnedFd folder_;  // also the run's lock
  std::filesystem::path path_;
  Say say_;
  pid_t maker_;
};

}  // namespace lumora::serve
