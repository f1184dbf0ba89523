#include "lumora-serve/private_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

#include "lumora-serve/checked_path.h"
#include "lumora-serve/folder_trust.h"
#include "lumora-serve/nginx_config.h"
#include "lumora-serve/nginx_process.h"
#include "lumora-serve/remove_tree.h"

namespace lumora::serve {
namespace {

constexpr const char* FolderPrefix = "lumora-serve-";
constexpr const char* OwnerFile = "owner.pid";
constexpr const char* Fallback = "/tmp";

std::string errorText() { return std::strerror(errno); }

// The folder path names, or nothing when it names none; throws where root's
// link rule refuses a link on it.
TempBase openFolder(const std::string& path, uid_t euid) {
  OwnedFd fd = openChecked(path, linkRuleFor(euid));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  std::error_code ec;
  std::filesystem::path real = std::filesystem::read_symlink(descriptorPath(fd.get()), ec);
  if (ec) return {};
  return {std::move(fd), std::move(real)};
}

std::string setting(const std::string& variable, const std::string& value) {
  return variable.empty() ? value : value + " (" + variable + ")";
}

[[noreturn]] void refuse(const std::string& where, const std::string& problem, const std::string& variable) {
  const std::string todo = variable.empty() ? "make it a folder that only root can change"
                                            : "unset " + variable + ", or point it at a folder that only root can change";
  throw std::runtime_error("the temporary folder " + where + " is not root's alone: " + problem +
                           ". Started by root, lumora-serve keeps nginx's configuration and the server's key only "
                           "where no other user can move them: " + todo + " (root's, writable by no one else unless "
                           "sticky, as every folder above it)");
}

// A run holds an exclusive lock on its folder for as long as it lives, and
// writes the owner file only once it holds it. The kernel drops the lock when
// the run ends, however it ends, and a lock is seen from every pid namespace,
// which a pid is not: a folder of this user's runs with an owner file whose
// lock can be taken is a killed run's. Returned locked; none otherwise.
OwnedFd lockedLeftover(int baseFd, const std::string& name) {
  struct stat st {};
  if (name.rfind(FolderPrefix, 0) != 0 || ::fstatat(baseFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
    return {};
  OwnedFd folder(::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Without an owner file it may be a run that has not taken its lock yet.
  if (!folder || ::fstatat(folder.get(), OwnerFile, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::flock(folder.get(), LOCK_EX | LOCK_NB) != 0)
    return {};
  return folder;
}

void removeLeftFolders(int baseFd) {
  for (const auto& name : entryNames(baseFd)) {
    // Removed while its lock is held, so that no other run removes it too.
    if (const OwnedFd lock = lockedLeftover(baseFd, name)) removeTreeAt(baseFd, name);
  }
}

}  // namespace

TempBase openTempBase(uid_t euid) {
  for (const char* variable : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return openTempBase(variable, value, euid);
  }
  return openTempBase("", Fallback, euid);
}

TempBase openTempBase(const std::string& variable, const std::string& value, uid_t euid) {
  TempBase base;
  try {
    base = openFolder(value, euid);
  } catch (const LinkRefused& e) {
    refuse(setting(variable, value), e.what(), variable);
  }
  // Where the setting names no folder, or one nginx could not be told of, the
  // system's own; a run by root checks it as any other.
  if (!base.fd || !isPlainConfigWord(base.path.string())) {
    if (value == Fallback) throw std::runtime_error(std::string("there is no temporary folder ") + Fallback);
    return openTempBase("", Fallback, euid);
  }
  if (euid != 0) return base;
  if (auto other = otherWriter(base.fd.get(), 0)) {
    const std::string where = setting(variable, value);
    refuse(where, other->folder + " can be changed by " + other->who, variable);
  }
  return base;
}

PrivateFolder::PrivateFolder(TempBase base) : base_(std::move(base.fd)) {
  removeLeftFolders(base_.get());
  // Made in the folder held, never by its path again.
  std::string pattern = descriptorPath(base_.get()) + "/" + FolderPrefix + "XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a private folder in " + base.path.string() + " (" + errorText() + ")");
  name_ = std::filesystem::path(pattern).filename().string();
  path_ = base.path / name_;
  folder_ = OwnedFd(::openat(base_.get(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder_ || ::flock(folder_.get(), LOCK_EX) != 0) {
    const std::string why = errorText();
    remove();
    throw std::runtime_error("cannot lock the private folder " + path_.string() + " (" + why + ")");
  }
  try {
    write(OwnerFile, std::to_string(::getpid()) + "\n");
  } catch (...) {
    remove();
    throw;
  }
}

PrivateFolder::~PrivateFolder() { remove(); }

OwnedFd PrivateFolder::create(const std::string& name) {
  OwnedFd fd(::openat(folder_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) throw std::runtime_error("cannot make " + (path_ / name).string() + " (" + errorText() + ")");
  return fd;
}

void PrivateFolder::write(const std::string& name, const std::string& text) {
  OwnedFd fd = create(name);
  bool ok = ::write(fd.get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd.release()) == 0 && ok;
  if (!ok) throw std::runtime_error("cannot write " + (path_ / name).string());
}

std::string PrivateFolder::read(const std::string& name) const {
  // Not blocking on a FIFO, nor following a link, whatever is at the name.
  OwnedFd fd(::openat(folder_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto size = static_cast<std::size_t>(std::max<off_t>(0, st.st_size));
  const std::size_t from = size > MaxReadBytes ? size - MaxReadBytes : 0;
  std::string out(size - from, '\0');
  std::size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(fd.get(), out.data() + got, out.size() - got, static_cast<off_t>(from + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  out.resize(got);
  return out;
}

void PrivateFolder::erase(const std::string& name) {
  if (folder_) removeTreeAt(folder_.get(), name);
}

void PrivateFolder::remove() {
  if (!base_ || name_.empty()) return;
  // Emptied through the folder held, then its name taken out of the base:
  // should the name now be another folder, it is not emptied.
  if (folder_) removeContents(folder_.get());
  ::unlinkat(base_.get(), name_.c_str(), AT_REMOVEDIR);
  folder_ = OwnedFd();
  base_ = OwnedFd();
  name_.clear();
}

}  // namespace lumora::serve
