/*
 * Answers questions about processes by reading /proc afresh on every call, so each result is a
 * snapshot that may be stale once returned. One parser of the stat line serves the place, state
 * and child lookups, and the two nginx searches walk from parent to master to workers through the
 * child lookup. Nothing is cached or shared between calls.
 */
#include "process_table.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace lumora::serve_test {
namespace {

// The fields of /proc/PID/stat after the command name, which may hold spaces
// and parentheses: state, parent, group, session, terminal.
bool statFields(pid_t pid, char& state, pid_t& parent, ProcessPlace* place = nullptr) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The last ')' ends the name: "42 (a) b) S 1 42 42 0" leaves " S 1 42 42 0". A process that is
  // gone gives empty text, hence false.
  auto close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(text.substr(close + 1));
  // Filled locally so that place stays untouched unless all five fields parse.
  ProcessPlace p;
  if (!(rest >> state >> parent >> p.group >> p.session >> p.terminal)) return false;
  if (place) *place = p;
  return true;
}

}  // namespace

std::optional<ProcessPlace> placeOf(pid_t pid) {
  char state = 0;
  pid_t ppid = 0;
  ProcessPlace p;
  if (!statFields(pid, state, ppid, &p) || state == 'Z') return std::nullopt;
  return p;
}

std::vector<pid_t> childrenOf(pid_t parent) {
  std::vector<pid_t> found;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename().string();
    // Skips entries such as "self", on which std::stoi would throw.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    char state = 0;
    pid_t ppid = 0;
    // A process that ends after being listed fails the read and is passed over.
    if (statFields(pid, state, ppid) && ppid == parent && state != 'Z') found.push_back(pid);
  }
  return found;
}

bool isRunning(pid_t pid) {
  char state = 0;
  pid_t ppid = 0;
  return statFields(pid, state, ppid) && state != 'Z';
}

bool isZombie(pid_t pid) {
  char state = 0;
  pid_t ppid = 0;
  return statFields(pid, state, ppid) && state == 'Z';
}

std::vector<uid_t> userIds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::vector<uid_t> ids;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Uid:", 0) != 0) continue;
    std::istringstream fields(line.substr(4));
    for (uid_t id = 0; fields >> id;) ids.push_back(id);
  }
  return ids;
}

std::vector<pid_t> nginxOf(pid_t parent, const std::string& folder) {
  std::vector<pid_t> found;
  for (pid_t master : childrenOf(parent)) {
    if (commandLine(master).find(folder) == std::string::npos) continue;
    found.push_back(master);
    for (pid_t worker : childrenOf(master)) found.push_back(worker);
  }
  return found;
}

std::vector<pid_t> nginxOfCommand(pid_t serve) {
  std::vector<pid_t> nginx = childrenOf(serve);
  // Only a lone child is taken as the master; with none or several, the children are returned
  // without workers.
  if (nginx.size() == 1)
    for (pid_t worker : childrenOf(nginx[0])) nginx.push_back(worker);
  return nginx;
}

std::string commandLine(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Arguments end in NUL, so "nginx\0-p\0/x/\0" becomes "nginx -p /x/" after the trailing space is
  // trimmed.
  for (char& c : text)
    if (c == '\0') c = ' ';
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace lumora::serve_test
