#pragma once
// Local users the tests act as, each from a process of its own.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumora::serve_test {

inline constexpr const char* SetPriv = "/usr/bin/setpriv";
// The local user the tests act as when they need another user than root.
inline constexpr const char* Attacker = "daemon";

struct User {
  uid_t uid = 0;
  gid_t gid = 0;
};

// nullopt when there is no such user.
std::optional<User> userNamed(const char* name);

// A folder at path (made when missing) of uid and gid with mode; test
// failures where it cannot be given them.
std::filesystem::path folder(const std::filesystem::path& path, mode_t mode, uid_t uid = 0, gid_t gid = 0);

// setpriv's arguments that run the command after them as user, in no other group.
std::vector<std::string> asUser(const User& user);

}  // namespace lumora::serve_test
