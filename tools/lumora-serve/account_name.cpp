/*
 * Asks the system's account database for an id's name and copies it out of the C library's shared
 * record.
 */
#include "lumora-serve/account_name.h"

#include <grp.h>
#include <pwd.h>

namespace lumora::serve {

std::string userName(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return pw ? pw->pw_name : "uid " + std::to_string(uid);
}

std::string groupName(gid_t gid) {
  const group* gr = ::getgrgid(gid);
  return gr ? gr->gr_name : "gid " + std::to_string(gid);
}

}  // namespace lumora::serve
