/*
 * Runs work that may hang and stops waiting for it after a bound, in one of two ways. A forked
 * child sends its result through a pipe, whose end of file tells the parent that it is done, and a
 * late child is killed. A thread cannot be killed, so there the caller supplies a function that
 * makes the work return, and the join waits for that.
 */
#include "bounded.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>
#include <thread>

namespace lumora::serve_test {

std::optional<std::string> inChildWithin(std::chrono::seconds bound, const std::function<std::string()>& body) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    std::string said;
    try {
      said = body();
    } catch (const std::exception& e) {
      said = std::string("threw: ") + e.what();
    }
    // write() may take only part of the text, so it goes on from where the last call stopped.
    for (std::size_t at = 0; at < said.size();) {
      const ssize_t n = ::write(fds[1], said.data() + at, said.size() - at);
      if (n <= 0) ::_exit(1);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string said;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) said.append(buf, static_cast<std::size_t>(n));
    ended = n == 0;
  }
  ::close(fds[0]);
  if (!ended) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Text read from a child that was killed or failed may be cut short, so it is dropped.
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return said;
}

bool returnsWithin(std::chrono::seconds bound, const std::function<void()>& op, const std::function<void()>& unblock) {
  std::packaged_task<void()> task(op);
  auto done = task.get_future();
  std::thread runner(std::move(task));
  const bool inTime = done.wait_for(bound) == std::future_status::ready;
  if (!inTime) unblock();
  runner.join();
  return inTime;
}

}  // namespace lumora::serve_test
