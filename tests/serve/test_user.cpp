/*
 * Looks up local accounts, prepares folders with a given owner and mode, and builds the setpriv
 * options that switch to an account.
 */
#include "test_user.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora::serve_test {

std::optional<User> userNamed(const char* name) {
  const passwd* pw = ::getpwnam(name);
  if (!pw) return std::nullopt;
  return User{pw->pw_uid, pw->pw_gid};
}

std::filesystem::path folder(const std::filesystem::path& path, mode_t mode, uid_t uid, gid_t gid) {
  std::filesystem::create_directories(path);
  EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
  // create_directories is subject to the umask, so the exact mode is set here.
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  return path;
}

std::vector<std::string> asUser(const User& user) {
  return {"--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid), "--clear-groups"};
}

}  // namespace lumora::serve_test
