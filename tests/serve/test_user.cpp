#include "test_user.h"

#include <pwd.h>

namespace lumora::serve_test {

std::optional<User> userNamed(const char* name) {
  const passwd* pw = ::getpwnam(name);
  if (!pw) return std::nullopt;
  return User{pw->pw_uid, pw->pw_gid};
}

std::vector<std::string> asUser(const User& user) {
  return {"--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid), "--clear-groups"};
}

}  // namespace lumora::serve_test
