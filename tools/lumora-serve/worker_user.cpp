/*
 * Settles which user nginx's workers run as and tests whether that user can reach the content.
 * workerUserFor looks the account up when the process is root and otherwise describes the current
 * user. firstUnreadable lists the served entries in the parent, then forks a child that takes on
 * the user's identity, tries them in order and sends back one index through a pipe. The parent
 * itself never changes identity.
 */
#include "lumora-serve/worker_user.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "lumora-serve/nginx_process.h"

namespace lumora::serve {
namespace {

WorkerUser fromPasswd(const passwd& pw, bool switches) {
  WorkerUser u;
  u.name = pw.pw_name;
  u.uid = pw.pw_uid;
  u.gid = pw.pw_gid;
  u.switches = switches;
  const group* gr = ::getgrgid(u.gid);
  if (!gr) throw std::runtime_error("the group of " + u.name + " has no name, which nginx's workers need");
  u.group = gr->gr_name;
  int count = 32;
  u.groups.resize(static_cast<std::size_t>(count));
  // When the list is too small, the call returns -1 and sets count to the size needed: with 40
  // groups the 32 slots fail, count becomes 40 and the second call fits. On success count is the
  // real number, to which the list is cut below.
  if (::getgrouplist(pw.pw_name, pw.pw_gid, u.groups.data(), &count) < 0) {
    u.groups.resize(static_cast<std::size_t>(count));
    ::getgrouplist(pw.pw_name, pw.pw_gid, u.groups.data(), &count);
  }
  u.groups.resize(static_cast<std::size_t>(count));
  return u;
}

// Larger than any list of checks, so the parent's range test tells it from a real index.
constexpr std::size_t CouldNotBecome = SIZE_MAX;

struct Check {
  std::string path;  // relative to the tree
  int mode;          // X_OK for a folder, R_OK for a file
};

bool isServedName(const std::string& name) { return !name.empty() && name.front() != '.'; }

// The folders and files nginx would serve, as we see them. A folder we may
// not list is checked itself, without what it holds.
std::vector<Check> servedEntries(int treeFd) {
  std::vector<Check> checks{{".", X_OK}};
  struct stat st {};
  // Without following links: a "Lumora" that is missing, a link or not a folder leaves only the
  // tree itself to check.
  if (::fstatat(treeFd, "Lumora", &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode)) return checks;
  checks.push_back({"Lumora", X_OK});
  const std::filesystem::path tree = descriptorPath(treeFd);
  std::error_code ec;
  for (const auto& folder : std::filesystem::directory_iterator(tree / "Lumora", ec)) {
    const std::string name = folder.path().filename().string();
    if (!isServedName(name) || !folder.is_directory(ec) || folder.is_symlink(ec)) continue;
    std::string inFolder = "Lumora/" + name;
    // A folder goes in before its files, so that a closed folder is named itself and not through
    // its first file.
    checks.push_back({inFolder, X_OK});
    inFolder += '/';
    std::error_code inner;
    for (const auto& file : std::filesystem::directory_iterator(folder.path(), inner)) {
      const std::string fileName = file.path().filename().string();
      if (isServedName(fileName) && file.is_regular_file(inner) && !file.is_symlink(inner))
        checks.push_back({inFolder + fileName, R_OK});
    }
  }
  return checks;
}

}  // namespace

std::string makeAccountCommand(const std::string& account) {
  return "useradd --system --user-group --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin " +
         account;
}

WorkerUser workerUserFor(const std::string& account) {
  // Without root there is no identity to change to, so switches stays false and group and groups
  // stay empty.
  if (::geteuid() != 0) {
    WorkerUser u;
    u.uid = ::geteuid();
    u.gid = ::getegid();
    const passwd* pw = ::getpwuid(u.uid);
    u.name = pw ? pw->pw_name : "uid " + std::to_string(u.uid);
    return u;
  }
  const passwd* pw = ::getpwnam(account.c_str());
  if (!pw) {
    throw std::runtime_error("started by root, nginx's workers run as the account " + account +
                             ", and there is none: make it with " + makeAccountCommand(account) +
                             " (scripts/bootstrap does, as root)");
  }
  if (pw->pw_uid == 0 || pw->pw_gid == 0)
    throw std::runtime_error("the account " + account + " has root's rights, which nginx's workers must not have");
  return fromPasswd(*pw, true);
}

std::string firstUnreadable(int treeFd, const WorkerUser& user) {
  const std::vector<Check> checks = servedEntries(treeFd);
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("cannot check the content tree: pipe");
  pid_t child = ::fork();
  // The groups are set first and the user id last, since after setuid the process has lost root's
  // right to change its groups. As root, setuid changes the real id too, which is the one
  // faccessat goes by with flags 0.
  if (child == 0) {
    // Only async-signal-safe calls here: the checks are made before fork.
    bool ok = !user.switches || (::setgroups(user.groups.size(), user.groups.data()) == 0 &&
                                 ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0);
    // Ends as the index of the first entry refused: 2 when the third fails, or the size of the
    // list when none does.
    std::size_t at = 0;
    while (ok && at < checks.size() && ::faccessat(treeFd, checks[at].path.c_str(), checks[at].mode, 0) == 0) ++at;
    if (!ok) at = CouldNotBecome;
    ssize_t written = ::write(pipeFds[1], &at, sizeof at);
    (void)written;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  // The parent's write end is closed by now, so if the child dies early or fork failed, read
  // returns 0 instead of waiting for ever.
  std::size_t at = 0;
  ssize_t got;
  do {
    got = ::read(pipeFds[0], &at, sizeof at);
  } while (got < 0 && errno == EINTR);
  ::close(pipeFds[0]);
  if (child > 0) {
    // Collects the child so that it does not stay behind as a zombie; a signal only restarts the
    // wait.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  // An index equal to the size is valid and means that everything could be read; only a larger
  // one, such as CouldNotBecome, is an error.
  if (child < 0 || got != static_cast<ssize_t>(sizeof at) || at > checks.size())
    throw std::runtime_error("cannot check whether " + user.name + " can read the content tree");
  return at < checks.size() ? checks[at].path : std::string();
}

}  // namespace lumora::serve
