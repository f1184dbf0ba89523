#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <random>
#include <system_error>

namespace lumora {
namespace {

// "<target name>.lumora-tmp-<pid>-<random>": the pid tells a leftover of an
// ended run from a write still under way in another process.
constexpr std::string_view TempMark = ".lumora-tmp-";
constexpr int CreateAttempts = 16;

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
  static const char* digits = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string s(12, '0');
  for (char& c : s) c = digits[gen() % 36];
  return s;
}

// The pid in a temporary name; 0 when the name is not one of ours.
pid_t temporaryOwner(const std::string& name) {
  auto at = name.rfind(TempMark);
  if (at == std::string::npos || at == 0) return 0;
  const char* first = name.data() + at + TempMark.size();
  const char* last = name.data() + name.size();
  long pid = 0;
  auto [end, ec] = std::from_chars(first, last, pid);
  if (ec != std::errc() || pid <= 0 || end == last || *end != '-' || end + 1 == last) return 0;
  return static_cast<pid_t>(pid);
}

bool processEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Creates a temporary file that did not exist before: a link or file planted
// at the name makes the attempt fail, and another random name is tried.
int createTemporary(const std::filesystem::path& target, std::filesystem::path& tmp) {
  for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
    tmp = target;
    tmp += std::string(TempMark) + std::to_string(::getpid()) + "-" + randomSuffix();
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool isAtomicTemporaryName(const std::string& fileName) { return temporaryOwner(fileName) != 0; }

int removeAtomicLeftovers(const std::filesystem::path& folder) {
  std::error_code ec;
  int removed = 0;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    pid_t owner = temporaryOwner(name);
    if (owner == 0 || owner == ::getpid() || !processEnded(owner)) continue;
    // unlink removes a link itself, never what it points at.
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

std::string writeFileAtomic(const std::filesystem::path& target, const Bytes& bytes, Durability durability) {
  std::error_code ec;
  auto dir = target.parent_path();
  if (!dir.empty()) std::filesystem::create_directories(dir, ec);
  if (ec) return "cannot create " + dir.string() + ": " + ec.message();
  removeAtomicLeftovers(dir.empty() ? std::filesystem::path(".") : dir);
  std::filesystem::path tmp;
  int fd = createTemporary(target, tmp);
  if (fd < 0) return errnoText("cannot create a temporary file beside " + target.string());
  const bool durable = durability == Durability::Durable;
  bool ok = writeAll(fd, bytes) && (!durable || ::fsync(fd) == 0);
  std::string err = ok ? "" : errnoText("cannot write " + tmp.string());
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errnoText("cannot close " + tmp.string());
  }
  // rename replaces whatever is at the target, a link included, without following it.
  if (ok && ::rename(tmp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errnoText("cannot replace " + target.string());
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return err;
  }
  if (!durable) return "";
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return "";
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
