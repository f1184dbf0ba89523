/*
 * Reads /proc to tell whether the session a recorded process led still has live members. markOf()
 * takes its pid, start time and pid namespace, markText() and parseMark() carry them through one
 * line of text, and sessionOf() compares them with what /proc shows now. Nothing is cached:
 * statOf() reads the stat line afresh for each question.
 */
#include "lumora-serve/process_mark.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

namespace lumora::serve {
namespace {

struct ProcStat {
  char state = '?';
  pid_t session = 0;
  unsigned long long started = 0;
};

// /proc/PID/stat, whose second field (the command) may hold spaces and
// parentheses: the fields are counted from after its last ')'.
std::optional<ProcStat> statOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> f;
  for (std::string field; fields >> field;) f.push_back(field);
  // state is the third field of the line, session the sixth, starttime the 22nd.
  if (f.size() < 20) return std::nullopt;
  try {
    // f[0] is the line's third field, so field n is f[n - 3]: session, the sixth, is f[3], and
    // starttime, the 22nd, is f[19], hence the minimum of 20.
    return ProcStat{f[0].front(), static_cast<pid_t>(std::stol(f[3])), std::stoull(f[19])};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string ownPidNamespace() {
  std::error_code ec;
  // Empty when the link cannot be read; markText() then writes only two words, which parseMark()
  // rejects.
  return std::filesystem::read_symlink("/proc/self/ns/pid", ec).string();
}

bool anyOtherInSession(pid_t session) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name.front()))) continue;
    pid_t pid = 0;
    try {
      pid = static_cast<pid_t>(std::stol(name));
    } catch (const std::exception&) {
      continue;
    }
    if (pid == session) continue;
    const auto st = statOf(pid);
    // A process that ended since the listing has no stat and is skipped; a zombie runs no more
    // code, so it does not count as life.
    if (st && st->session == session && st->state != 'Z') return true;
  }
  return false;
}

}  // namespace

std::optional<ProcessMark> markOf(pid_t pid) {
  const auto st = statOf(pid);
  if (!st) return std::nullopt;
  return ProcessMark{pid, st->started, ownPidNamespace()};
}

std::string markText(const ProcessMark& mark) {
  return std::to_string(mark.pid) + " " + std::to_string(mark.started) + " " + mark.pidNamespace + "\n";
}

std::optional<ProcessMark> parseMark(const std::string& text) {
  std::istringstream in(text);
  ProcessMark mark;
  std::string rest;
  if (!(in >> mark.pid >> mark.started >> mark.pidNamespace) || mark.pid <= 0 || in >> rest) return std::nullopt;
  return mark;
}

SessionState sessionOf(const ProcessMark& leader) {
  if (leader.pidNamespace != ownPidNamespace()) return SessionState::OtherNamespace;
  if (const auto st = statOf(leader.pid)) {
    // Another process with its number: its session had ended before the
    // number could be given again.
    if (st->started != leader.started) return SessionState::Ended;
    if (st->state != 'Z') return SessionState::Lives;
  }
  // Reached when the leader is gone or a zombie: processes it left behind still carry its pid as
  // their session number.
  return anyOtherInSession(leader.pid) ? SessionState::Lives : SessionState::Ended;
}

}  // namespace lumora::serve
