#include "lumora-serve/checked_path.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <utility>
#include <vector>

#include "lumora-serve/account_name.h"

namespace lumora::serve {
namespace {

// The kernel's own limit on the links of one lookup.
constexpr int MaxLinks = 40;

// Puts the components of path text before those still to walk, leaving out
// empty ones, which change nothing, but for a slash at the end: as "." does,
// it asks that what stands before it be a folder (the kernel answers ENOTDIR
// for "file/" and "file/.").
void pushFront(std::deque<std::string>& pending, const std::string& text) {
  std::vector<std::string> parts;
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t slash = text.find('/', at);
    if (slash == std::string::npos) slash = text.size();
    std::string part = text.substr(at, slash - at);
    if (!part.empty()) {
      parts.push_back(std::move(part));
    } else if (slash == text.size() && !parts.empty()) {
      parts.emplace_back(".");
    }
    at = slash + 1;
  }
  pending.insert(pending.begin(), parts.begin(), parts.end());
}

OwnedFd openStart(bool absolute) { return OwnedFd(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC)); }

// The link's text, read from the link itself; empty with errno set when it
// cannot be read.
std::string linkText(int linkFd) {
  char buf[PATH_MAX];
  ssize_t n = ::readlinkat(linkFd, "", buf, sizeof buf);
  if (n < 0) return {};
  if (n == 0 || static_cast<std::size_t>(n) >= sizeof buf) {
    errno = n == 0 ? ENOENT : ENAMETOOLONG;
    return {};
  }
  return std::string(buf, static_cast<std::size_t>(n));
}

// One walk: the folder (or, at the end, the object) it stands on, and that
// place as a path for messages.
class Walker {
 public:
  Walker(bool absolute, const LinkRule& rule, bool makeFolders)
      : at(openStart(absolute)), rule_(rule), makeFolders_(makeFolders), absolute_(absolute) {}

  // Walks every component, following links by the rule; false with errno
  // set where a component cannot be opened (or made).
  bool walk(std::deque<std::string> pending) {
    if (!at) return false;
    int links = 0;
    while (!pending.empty()) {
      const std::string name = std::move(pending.front());
      pending.pop_front();
      OwnedFd next = open(name);
      struct stat st {};
      if (!next || ::fstat(next.get(), &st) != 0) {
        failedAt = pathOf(name);
        return false;
      }
      if (!S_ISLNK(st.st_mode)) {
        at = std::move(next);
        enter(name);
        continue;
      }
      checkLink(name, st.st_uid);
      if (++links > MaxLinks) {
        errno = ELOOP;
        return false;
      }
      const std::string target = linkText(next.get());
      if (target.empty()) return false;
      // The link's text is walked from the folder that holds it, or from /.
      if (target.front() == '/') {
        at = openStart(true);
        if (!at) return false;
        absolute_ = true;
        names_.clear();
      }
      pushFront(pending, target);
    }
    return true;
  }

  // Refuses a link at name in the current folder that the rule does not follow.
  void checkLink(const std::string& name, uid_t owner) const {
    if (rule_.follows(owner)) return;
    throw LinkRefused(pathOf(name) + " is a link that " + userName(owner) + " owns, and only links that " +
                      userName(rule_.owner) + " owns are followed (give the path it leads to, if that is meant)");
  }

  // name in the current folder, as a path.
  std::string pathOf(const std::string& name) const {
    const std::string here = text();
    return here == "." ? name : here == "/" ? "/" + name : here + "/" + name;
  }

  std::string text() const {
    std::string out = absolute_ ? "/" : "";
    for (const auto& n : names_) out += (out.empty() || out == "/" ? "" : "/") + n;
    return out.empty() ? "." : out;
  }

  OwnedFd at;
  std::string failedAt;  // the component that could not be opened

 private:
  // The entry itself, never what a link there leads to; a missing folder is
  // made when asked, then opened as any other (a link raced in is checked).
  OwnedFd open(const std::string& name) const {
    OwnedFd next(::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (next || errno != ENOENT || !makeFolders_ || name == "..") return next;
    if (::mkdirat(at.get(), name.c_str(), 0777) != 0 && errno != EEXIST) return next;
    return OwnedFd(::openat(at.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  }

  void enter(const std::string& name) {
    // "." stays where it is; ".." takes back the name before it; one that
    // cannot (at the start of a relative path) is kept, and at / it stays at /.
    if (name == ".") return;
    if (name == ".." && !names_.empty() && names_.back() != "..") {
      names_.pop_back();
    } else if (name != ".." || !absolute_) {
      names_.push_back(name);
    }
  }

  const LinkRule& rule_;
  bool makeFolders_;
  bool absolute_;
  std::vector<std::string> names_;
};

}  // namespace

LinkRule linkRuleFor(uid_t euid) {
  LinkRule rule;
  rule.anyOwner = euid != 0;
  rule.owner = 0;
  return rule;
}

OwnedFd openChecked(const std::filesystem::path& path, const LinkRule& rule) {
  if (path.empty()) {
    errno = ENOENT;
    return {};
  }
  Walker w(path.is_absolute(), rule, false);
  std::deque<std::string> pending;
  pushFront(pending, path.string());
  if (!w.walk(std::move(pending))) return {};
  return std::move(w.at);
}

CheckedTarget openCheckedTarget(const std::filesystem::path& path, const LinkRule& rule) {
  const std::string name = path.filename().string();
  if (name.empty() || name == "." || name == "..") throw std::runtime_error(path.string() + " names no file");
  Walker w(path.is_absolute(), rule, true);
  std::deque<std::string> pending;
  pushFront(pending, path.parent_path().string());
  if (!w.walk(std::move(pending))) {
    const int error = errno;
    throw std::runtime_error("cannot make or open the folder " + (w.failedAt.empty() ? w.text() : w.failedAt) +
                             " (" + std::strerror(error) + ")");
  }
  // A writer replaces whatever is at the name without following it; a link
  // there is refused all the same, as the rule says of any link on the path.
  struct stat st {};
  if (::fstatat(w.at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    w.checkLink(name, st.st_uid);
  return {std::move(w.at), name};
}

}  // namespace lumora::serve
