#pragma once
// Who nginx's workers run as, and whether that user can read the tree. A
// master run by root keeps root (its ports, the key) and hands its workers
// to an account of lumora-serve's own, which no person and no other service
// is: no request is served with root's rights, and no local user (the tree's
// owner, nobody) can signal, debug or read a worker, which holds the key and
// the listening sockets. A master run by anyone else keeps its workers as
// that user.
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

// The account of nginx's workers when root starts the server.
inline constexpr const char* WorkerAccount = "lumora-serve";

// The command that makes account: a system account with a group of its own,
// no home and no login (scripts/bootstrap runs it as root).
std::string makeAccountCommand(const std::string& account);

// The workers' user: account when this process is root, this process's user
// otherwise. Throws std::runtime_error, naming the command that makes it,
// when root's account is missing, and when it is root's or has no group.
WorkerUser workerUserFor(const std::string& account);

// The first of the tree's folders and files that nginx would serve
// (the tree, Lumora, Lumora/<folder>, Lumora/<folder>/<file>, no dot names)
// that the user cannot search or read, relative to the tree ("." for the
// tree itself); empty when the user can read them all. Checked in a child
// process that takes the user's identity, so that the kernel's own rules
// (groups, ACLs) decide.
std::string firstUnreadable(int treeFd, const WorkerUser& user);

}  // namespace lumora::serve
