#pragma once
// Names of users and groups for messages: the name, or the number where the
// system has no name for it.
#include <sys/types.h>

#include <string>

namespace lumora::serve {

std::string userName(uid_t uid);    // "daemon", or "uid 4242"
std::string groupName(gid_t gid);   // "staff", or "gid 4242"

}  // namespace lumora::serve
