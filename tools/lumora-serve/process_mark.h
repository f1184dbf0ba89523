#pragma once
// A process named so that a later process given its number is not taken for
// it: its pid, when it started and the pid namespace its number belongs to.
// nginx's master leads a session of its own, which its workers stay in.
#include <sys/types.h>

#include <optional>
#include <string>

namespace lumora::serve {

struct ProcessMark {
  pid_t pid = 0;
  unsigned long long started = 0;  // clock ticks after boot, as /proc gives it
  std::string pidNamespace;        // "pid:[4026531836]"
};

// nullopt when the process is gone (or /proc cannot tell).
std::optional<ProcessMark> markOf(pid_t pid);
// One line, and back; nullopt for a line that is not one.
std::string markText(const ProcessMark& mark);
std::optional<ProcessMark> parseMark(const std::string& text);

enum class SessionState { Ended, Lives, OtherNamespace };
// Whether the session the marked process led still has a live process in
// it: the leader itself, or any process it left there (a master killed
// before its workers). OtherNamespace: the mark's numbers are not this
// namespace's, so nothing can be told.
SessionState sessionOf(const ProcessMark& leader);

}  // namespace lumora::serve
