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
#include "lumora-serve/process_mark.h"
#include "lumora-serve/remove_tree.h"

namespace lumora::serve {
namespace {

constexpr const char* FolderPrefix = "lumora-serve-";
constexpr const char* OwnerFile = "owner.pid";
constexpr const char* ServerFile = "nginx.master";
constexpr const char* Fallback = "/tmp";
constexpr std::size_t MaxServerFileBytes = 4096;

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
  return {std::move(fd), std::move(real), {}};
}

// "/x (TMPDIR)", as the user set it.
std::string settingShown(const std::string& variable, const std::string& value) {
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

// A regular file's last maxBytes; empty when missing or not a regular file.
// Never blocks on a FIFO nor follows a link, whatever is at the name.
std::string readRegular(int folderFd, const std::string& name, std::size_t maxBytes) {
  OwnedFd fd(::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  const auto size = static_cast<std::size_t>(std::max<off_t>(0, st.st_size));
  const std::size_t from = size > maxBytes ? size - maxBytes : 0;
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

void tell(const Say& say, const std::string& line) {
  if (say) say(line);
}

// The emptied folder held at folderFd, by the name it has now: a folder
// renamed aside is still removed, and another one put at its old name is not.
void removeNameOf(int folderFd) {
  std::error_code ec;
  const std::filesystem::path now = std::filesystem::read_symlink(descriptorPath(folderFd), ec);
  if (ec || !now.is_absolute()) return;
  const OwnedFd parent(::open(now.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  struct stat held {}, atName {};
  if (parent && ::fstat(folderFd, &held) == 0 &&
      ::fstatat(parent.get(), now.filename().c_str(), &atName, AT_SYMLINK_NOFOLLOW) == 0 &&
      held.st_dev == atName.st_dev && held.st_ino == atName.st_ino)
    ::unlinkat(parent.get(), now.filename().c_str(), AT_REMOVEDIR);
}

// Empties the folder held at folderFd, its owner file last, then removes it.
// What is left is told, and the owner file stays with it.
void removeHeld(int folderFd, const std::filesystem::path& shown, const Say& say) {
  const Removal removal = removeContents(folderFd, {OwnerFile});
  for (const auto& left : removal.named()) tell(say, "left " + (shown / left.path).string() + ": " + left.why);
  if (removal.count() > removal.named().size())
    tell(say, "left " + std::to_string(removal.count() - removal.named().size()) + " more in " + shown.string());
  if (!removal.complete()) return;
  if (::unlinkat(folderFd, OwnerFile, 0) != 0 && errno != ENOENT) {
    tell(say, "left " + (shown / OwnerFile).string() + ": " + errorText());
    return;
  }
  removeNameOf(folderFd);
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

// Why a killed run's folder may still be used by its path; empty when it may
// not. The nginx of the run outlives it for a while, by its path: its master
// unlinks its pid file only once its workers have ended. A run notes its
// nginx before it runs, so a folder without a whole note never had one.
std::string stillUsed(int folderFd) {
  const auto mark = parseMark(readRegular(folderFd, ServerFile, MaxServerFileBytes));
  if (!mark) return {};
  switch (sessionOf(*mark)) {
    case SessionState::Ended: return {};
    case SessionState::Lives: return "the nginx of the run that left it (pid " + std::to_string(mark->pid) + ") still runs";
    case SessionState::OtherNamespace: return "its nginx ran in another pid namespace, where it may still run";
  }
  return {};
}

void removeLeftFolders(int baseFd, const std::filesystem::path& basePath, const Say& say) {
  const auto names = entryNames(baseFd);
  if (!names) {
    tell(say, "cannot look for folders that killed runs left in " + basePath.string() + ": " + errorText());
    return;
  }
  for (const auto& name : *names) {
    // Removed while its lock is held, so that no other run removes it too.
    const OwnedFd lock = lockedLeftover(baseFd, name);
    if (!lock) continue;
    if (const std::string why = stillUsed(lock.get()); !why.empty()) {
      tell(say, "left " + (basePath / name).string() + ": " + why + "; a later run removes it");
      continue;
    }
    removeHeld(lock.get(), basePath / name, say);
  }
}

}  // namespace

TempBase openTempBase(uid_t euid) {
  for (const char* variable : TempVariables) {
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
    refuse(settingShown(variable, value), e.what(), variable);
  }
  // Where the setting names no folder, or one nginx could not be told of, the
  // system's own; a run by root checks it as any other.
  if (!base.fd || !isPlainConfigWord(base.path.string())) {
    if (value == Fallback) throw std::runtime_error(std::string("there is no temporary folder ") + Fallback);
    TempBase fallback = openTempBase("", Fallback, euid);
    fallback.unused = settingShown(variable, value) +
                      (base.fd ? " is not used: nginx's configuration cannot hold a path with a space, a quote, "
                                 "a control character or any of \\ $ ; { } #"
                               : " is not used: it names no folder") +
                      "; the private folder is made in " + Fallback;
    return fallback;
  }
  if (euid != 0) return base;
  if (auto other = otherWriter(base.fd.get(), 0)) {
    refuse(settingShown(variable, value), other->folder + " can be changed by " + other->who, variable);
  }
  return base;
}

PrivateFolder::PrivateFolder(TempBase base, Say say)
    : base_(std::move(base.fd)), say_(std::move(say)), maker_(::getpid()) {
  removeLeftFolders(base_.get(), base.path, say_);
  // Made in the folder held, never by its path again.
  std::string pattern = descriptorPath(base_.get()) + "/" + FolderPrefix + "XXXXXX";
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a private folder in " + base.path.string() + " (" + errorText() + ")");
  const std::string name = std::filesystem::path(pattern).filename().string();
  path_ = base.path / name;
  folder_ = OwnedFd(::openat(base_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder_) {
    const std::string why = errorText();
    ::unlinkat(base_.get(), name.c_str(), AT_REMOVEDIR);
    throw std::runtime_error("cannot open the private folder " + path_.string() + " (" + why + ")");
  }
  if (::flock(folder_.get(), LOCK_EX) != 0) {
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

void PrivateFolder::requireMaker() const {
  if (::getpid() != maker_) throw std::logic_error("a forked copy does not change its parent's private folder");
}

OwnedFd PrivateFolder::create(const std::string& name) {
  requireMaker();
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
  return folder_ ? readRegular(folder_.get(), name, MaxReadBytes) : std::string();
}

void PrivateFolder::noteServer(pid_t nginx) {
  const auto mark = markOf(nginx);
  if (!mark) throw std::runtime_error("cannot note nginx's process " + std::to_string(nginx) + " (lumora-serve needs /proc)");
  write(ServerFile, markText(*mark));
}

void PrivateFolder::removeEntry(const std::string& name) {
  requireMaker();
  if (folder_) removeTreeAt(folder_.get(), name);
}

void PrivateFolder::remove() {
  // Only the process that made the folder removes it; a forked copy lets go of its descriptors.
  if (folder_ && ::getpid() == maker_) removeHeld(folder_.get(), path_, say_);
  folder_ = OwnedFd();
  base_ = OwnedFd();
}

}  // namespace lumora::serve
