#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <random>
#include <string_view>
#include <system_error>

namespace lumora {
namespace {

// "<target name>.lumora-tmp-<pid>-<suffix>": the pid keeps writers in
// different processes apart, the random suffix writers of one process.
constexpr std::string_view TempMark = ".lumora-tmp-";
constexpr std::string_view SuffixAlphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr std::size_t SuffixLength = 12;
constexpr int CreateAttempts = 16;
// A write lasts milliseconds. A pid says nothing of a writer in another pid
// namespace sharing the folder, so only age marks a temporary as left behind.
constexpr time_t LeftoverAge = 3600;  // seconds: an hour

std::string errnoText(const std::string& what) { return what + ": " + std::strerror(errno); }

bool writeAll(int fd, const Bytes& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string randomSuffix() {
  thread_local std::mt19937_64 gen{(static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}()};
  std::string s(SuffixLength, '0');
  for (char& c : s) c = SuffixAlphabet[gen() % SuffixAlphabet.size()];
  return s;
}

// A pid as the writer prints one: decimal, no sign, no leading zero, in pid_t.
bool isPidText(std::string_view text) {
  if (text.empty() || text.front() < '1' || text.front() > '9') return false;
  pid_t pid = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), pid);
  return ec == std::errc() && end == text.data() + text.size();
}

// True for exactly the names writeFileAtomic gives temporaries of targetName.
bool isTemporaryOf(std::string_view targetName, std::string_view name) {
  if (targetName.empty() || !name.starts_with(targetName)) return false;
  name.remove_prefix(targetName.size());
  if (!name.starts_with(TempMark)) return false;
  name.remove_prefix(TempMark.size());
  if (name.size() <= SuffixLength + 1 || name[name.size() - SuffixLength - 1] != '-') return false;
  std::string_view suffix = name.substr(name.size() - SuffixLength);
  if (suffix.find_first_not_of(SuffixAlphabet) != std::string_view::npos) return false;
  return isPidText(name.substr(0, name.size() - SuffixLength - 1));
}

// Creates in dirFd a temporary file that did not exist before: a link or
// file planted at the name makes the attempt fail, and another random name
// is tried.
int createTemporary(int dirFd, const std::string& targetName, std::string& tmp) {
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    tmp = targetName + std::string(TempMark) + std::to_string(::getpid()) + "-" + randomSuffix();
    int fd = ::openat(dirFd, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The leftovers of targetName in the folder open (for reading) at dirFd.
int removeLeftoversIn(int dirFd, const std::string& targetName) {
  if (targetName.empty()) return 0;
  int listFd = ::dup(dirFd);
  if (listFd < 0) return 0;
  DIR* dir = ::fdopendir(listFd);
  if (!dir) {
    ::close(listFd);
    return 0;
  }
  const time_t oldest = ::time(nullptr) - LeftoverAge;
  int removed = 0;
  while (const dirent* e = ::readdir(dir)) {
    if (!isTemporaryOf(targetName, e->d_name)) continue;
    // The entry itself, never what a link there points at; a folder or a
    // link by that name is not one of ours and stays.
    struct stat st {};
    if (::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (st.st_mtime >= oldest) continue;
    if (::unlinkat(dirFd, e->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace

int removeAtomicLeftovers(const std::filesystem::path& target) {
  const std::string targetName = target.filename().string();
  if (targetName.empty()) return 0;
  const auto folder = target.parent_path();
  int dfd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return 0;
  int removed = removeLeftoversIn(dfd, targetName);
  ::close(dfd);
  return removed;
}

std::string writeFileAtomic(const std::filesystem::path& target, const Bytes& bytes, Durability durability) {
  std::error_code ec;
  auto dir = target.parent_path();
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return errnoText("cannot open " + (dir.empty() ? std::string(".") : dir.string()));
  std::string err = writeFileAtomicAt(dfd, target.filename().string(), bytes, durability, target);
  ::close(dfd);
  return err;
}

std::string writeFileAtomicAt(int folderFd, const std::string& name, const Bytes& bytes, Durability durability,
                              const std::filesystem::path& shownAs) {
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    return "cannot write " + shownAs.string() + ": not a file name";
  // Listing the folder and its fsync need it open for reading; a folder that
  // may be written but not read gets neither.
  const int readable = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int dfd = readable >= 0 ? readable : folderFd;
  if (readable >= 0) removeLeftoversIn(readable, name);
  std::string tmp;
  int fd = createTemporary(dfd, name, tmp);
  if (fd < 0) {
    std::string err = errnoText("cannot create a temporary file beside " + shownAs.string());
    if (readable >= 0) ::close(readable);
    return err;
  }
  const std::string tmpShown = (shownAs.parent_path() / tmp).string();
  const bool durable = durability == Durability::Durable;
  bool ok = writeAll(fd, bytes) && (!durable || ::fsync(fd) == 0);
  std::string err = ok ? "" : errnoText("cannot write " + tmpShown);
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errnoText("cannot close " + tmpShown);
  }
  // rename replaces whatever is at the target, a link included, without following it.
  if (ok && ::renameat(dfd, tmp.c_str(), dfd, name.c_str()) != 0) {
    ok = false;
    err = errnoText("cannot replace " + shownAs.string());
  }
  if (!ok) {
    ::unlinkat(dfd, tmp.c_str(), 0);
  } else if (durable && readable >= 0) {
    ::fsync(readable);
  }
  if (readable >= 0) ::close(readable);
  return err;
}

std::optional<Bytes> readFileWhole(const std::filesystem::path& path, std::uint64_t maxBytes, std::string* why) {
  auto fail = [why](std::string reason) -> std::optional<Bytes> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one for ever.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(errno == ENOENT ? "missing" : std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail("not a regular file");
  }
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return fail("larger than " + std::to_string(maxBytes) + " bytes");
  }
  Bytes out;
  out.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string reason = std::strerror(errno);
      ::close(fd);
      return fail(reason);
    }
    if (n == 0) break;
    // A file that grows while it is read is still held to the cap.
    if (out.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      return fail("larger than " + std::to_string(maxBytes) + " bytes");
    }
    out.insert(out.end(), buf, buf + n);
  }
  ::close(fd);
  return out;
}

}  // namespace lumora
