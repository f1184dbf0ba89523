#pragma once
// Who nginx's workers run as, and whether that user can read the tree. A
// master run by root hands its workers to the tree's owner, or to nobody
// where root owns the tree (or its owner has no name), so that no request
// is ever served with root's rights; a master run by anyone else keeps its
// workers as that user.
#include <sys/types.h>

#include <string>
#include <vector>

namespace lumora::serve {

struct WorkerUser {
  std::string name;   // for messages, and nginx's "user"
  std::string group;  // the user's own group, for nginx's "user"
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // as nginx's workers get them (initgroups)
  bool switches = false;      // the master is root: workers become this user
};

// The workers' user for the tree open at treeFd. Throws std::runtime_error
// when the user or its group has no name.
WorkerUser workerUserFor(int treeFd);

// The first of the tree's folders and files that nginx would serve
// (the tree, Lumora, Lumora/<folder>, Lumora/<folder>/<file>, no dot names)
// that the user cannot search or read, relative to the tree ("." for the
// tree itself); empty when the user can read them all. Checked in a child
// process that takes the user's identity, so that the kernel's own rules
// (groups, ACLs) decide.
std::string firstUnreadable(int treeFd, const WorkerUser& user);

}  // namespace lumora::serve
