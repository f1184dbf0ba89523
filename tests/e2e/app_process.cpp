/*
 * Starts a child program with posix_spawn, its output streams redirected to files in the work
 * folder, waits for it to end, then turns its wait status and the two files into a ProcessResult.
 * The files are read back after the wait, when the child has finished writing them.
 */
#include "app_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace lumora::e2e {
namespace {

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

ProcessResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir) {
  ProcessResult result;
  const auto outFile = workDir / "stdout.txt";
  const auto errFile = workDir / "stderr.txt";

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  std::vector<char*> args;
  // The pointers reach into argv's own strings, so argv must stay unchanged until the spawn has
  // returned.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // posix_spawn finds the end of the arguments by this null pointer.
  args.push_back(nullptr);

  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so the message is built from that and not from
  // errno; status stays -1.
  if (spawned != 0) {
    result.err = "cannot start " + argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  int wstatus = 0;
  // A signal handled by this process can interrupt the wait, which is then taken up again.
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  // A normal exit keeps its own code; a child ended by signal 11 gives 128 + 11 = 139.
  if (WIFEXITED(wstatus)) result.status = WEXITSTATUS(wstatus);
  else if (WIFSIGNALED(wstatus)) result.status = 128 + WTERMSIG(wstatus);
  result.out = readAll(outFile);
  result.err = readAll(errFile);
  return result;
}

}  // namespace lumora::e2e
