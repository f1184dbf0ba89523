/*
 * Runs a small pool of threads that answer HTTP requests from one shared listening socket. Each
 * worker polls the listener, its own wake-up pipe and the connections it accepted; no other worker
 * touches those, so they need no lock. A ready connection is moved on by advance, a state machine
 * that goes from handshake to head to reply, then back to head or on to a short linger before
 * closing. What the workers share is the listening socket, the handler, the limits and a few
 * atomics: the count of open connections and the stop and ended flags. start() launches the
 * workers, and stop() sets the flag, wakes them and joins them before it closes what they use.
 */
#include "lumora-serve/connection_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>
#include <netinet/tcp.h>

#include <openssl/err.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <memory>
#include <stdexcept>

namespace lumora::serve {
namespace {

using Clock = std::chrono::steady_clock;
// Bounds how much of a file one connection holds in memory at a time.
constexpr std::size_t SendChunk = std::size_t{16} * 1024;
// How long what a refused client still sends is read and dropped before closing.
constexpr auto LingerTime = std::chrono::milliseconds(1000);

// Clients go by the number, so a status not listed is still valid to send: 503 goes out as "503
// Error".
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

Reply textReply(int status, const std::string& text) {
  Reply r;
  r.status = status;
  r.body = text;
  return r;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// Owns its socket, its TLS state and the file being sent, and closes them when destroyed; a copy
// would close them twice, hence no copying.
struct ConnectionLoop::Connection {
  enum class Phase { Handshake, Head, Reply, Linger };
  // Wait means back to poll until the socket is ready or the deadline passes. Again is only the
  // value advance starts from; it is not returned.
  enum class Step { Wait, Again, Close };

  int fd = -1;
  SSL* ssl = nullptr;
  Phase phase = Phase::Handshake;
  // Picks POLLOUT or POLLIN for the next poll. It follows what the last blocked call needs, not
  // the phase: TLS may have to write in order to read, and the other way round.
  bool wantWrite = false;
  // Its meaning changes with the phase: the end of the time for handshake and head, the latest
  // moment for the next progress of a reply, or the end of the linger.
  Clock::time_point deadline;
  std::string in;   // the head being read, and whatever the client sent after it
  std::string out;  // the next bytes to send
  std::size_t sent = 0;
  int fileFd = -1;
  // fileLeft counts what has not yet been loaded into out, so the reply is complete only when it
  // is 0 and sent has reached the end of out.
  std::uint64_t fileOffset = 0, fileLeft = 0;
  bool closeAfter = false;

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(int socket, SSL_CTX* tls) : fd(socket) {
    if (tls) {
      ssl = SSL_new(tls);
      if (ssl) SSL_set_fd(ssl, fd);
    } else {
      phase = Phase::Head;
    }
  }
  // A connection can end in the middle of a file, so the file may still be open here. SSL_set_fd
  // leaves the socket to its caller, so SSL_free does not close it and the close below is the only
  // one.
  ~Connection() {
    if (fileFd >= 0) ::close(fileFd);
    if (ssl) SSL_free(ssl);
    ::close(fd);
  }

  // The outcome of a TLS call that did not complete.
  Step tlsWait(int rc) {
    // SSL_get_error looks at the thread's error queue, which all connections of a worker share.
    // The queue is emptied right after, or an old entry could make a later call on another
    // connection look failed.
    int e = SSL_get_error(ssl, rc);
    ERR_clear_error();
    if (e == SSL_ERROR_WANT_READ) return wantWrite = false, Step::Wait;
    if (e == SSL_ERROR_WANT_WRITE) return wantWrite = true, Step::Wait;
    return Step::Close;
  }

  // >0 bytes read, 0 when it would block (step set), <0 when the peer is gone.
  long receive(char* buffer, std::size_t size, Step& step) {
    if (ssl) {
      int n = SSL_read(ssl, buffer, static_cast<int>(size));
      if (n > 0) return n;
      step = tlsWait(n);
      return step == Step::Wait ? 0 : -1;
    }
    ssize_t n = ::recv(fd, buffer, size, 0);
    if (n > 0) return n;
    // EINTR is treated like a socket with nothing to read: the data is still there, and the next
    // poll reports it.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      wantWrite = false;
      step = Step::Wait;
      return 0;
    }
    return -1;
  }

  // Returns as receive does, but a full plain socket waits for room to write. Fewer bytes than
  // asked may be taken; the caller keeps count in sent.
  long transmit(const char* data, std::size_t size, Step& step) {
    if (ssl) {
      int n = SSL_write(ssl, data, static_cast<int>(size));
      if (n > 0) return n;
      step = tlsWait(n);
      return step == Step::Wait ? 0 : -1;
    }
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n > 0) return n;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      wantWrite = true;
      step = Step::Wait;
      return 0;
    }
    return -1;
  }

  // Takes over reply.fileFd, which is either kept for sending or closed here. head is null when no
  // valid request was read; the reply then carries its body and the connection closes after it.
  void startReply(const RequestHead* head, Reply reply, const LoopLimits& limits) {
    const bool withBody = !head || head->method != "HEAD";
    // After a refusal the rest of what the client sent is not read, so the connection cannot go on.
    closeAfter = !head || !head->keepAlive || reply.status == 400 || reply.status == 413 || reply.status == 431;
    // The length is announced for HEAD as well: for a file of 5000 bytes the client reads
    // Content-Length: 5000, gets no body, and the descriptor is closed at once.
    std::uint64_t length = reply.fileFd >= 0 ? reply.fileLength : reply.body.size();
    out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\nContent-Type: " +
          reply.contentType + "\r\nContent-Length: " + std::to_string(length) +
          (closeAfter ? "\r\nConnection: close" : "") + "\r\n\r\n";
    if (withBody && reply.fileFd < 0) out += reply.body;
    sent = 0;
    if (withBody && reply.fileFd >= 0) {
      fileFd = reply.fileFd;
      fileOffset = 0;
      fileLeft = reply.fileLength;
    } else if (reply.fileFd >= 0) {
      ::close(reply.fileFd);
    }
    phase = Phase::Reply;
    deadline = Clock::now() + limits.writeStall;
  }

  // Moves the connection on as far as it goes without blocking.
  Step advance(const RequestHandler& handler, const LoopLimits& limits) {
    // Goes on until a call would block. Stopping earlier could leave bytes that OpenSSL has
    // already taken from the socket, which poll does not see, and the connection would sit idle
    // until its deadline.
    for (;;) {
      Step step = Step::Again;
      if (phase == Phase::Handshake) {
        if (!ssl) return Step::Close;
        int rc = SSL_accept(ssl);
        if (rc != 1) return tlsWait(rc);
        // The deadline is not renewed, so a slow handshake leaves less time for the head.
        phase = Phase::Head;
        continue;
      }
      if (phase == Phase::Head) {
        if (std::size_t length = requestHeadLength(in); length > 0) {
          auto head = parseRequestHead(std::string_view(in).substr(0, length));
          // Only the head is removed. A second request sent along with it stays in the buffer and
          // is answered after this reply, without another read.
          in.erase(0, length);
          if (!head) startReply(nullptr, textReply(400, "bad request\n"), limits);
          // The body is never read: the connection closes after the refusal.
          else if (head->announcesBody) startReply(&*head, textReply(413, "request bodies are refused\n"), limits);
          else startReply(&*head, handler(*head), limits);
          continue;
        }
        if (in.size() > MaxRequestHeadBytes) {
          startReply(nullptr, textReply(431, "request head too large\n"), limits);
          continue;
        }
        char buffer[4096];
        // The buffer may go one byte over the limit, which is how the test above sees that a head
        // is too long. At exactly the limit room is 1, so a read never asks for 0 bytes, whose
        // result would look like a closed peer.
        std::size_t room = std::min(sizeof buffer, MaxRequestHeadBytes + 1 - in.size());
        long n = receive(buffer, room, step);
        if (n < 0) return Step::Close;
        if (n == 0) return step;
        in.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (phase == Phase::Linger) {
        // A few reads a turn, so that a fast sender does not hold the worker.
        char drop[16384];
        // Reads the socket directly even under TLS, since the bytes are dropped and need no
        // decrypting. One turn takes at most 16 times 16 KiB, 256 KiB; the rest keeps the socket
        // ready for the next round. The deadline is not moved by what arrives.
        for (int k = 0; k < 16 && Clock::now() < deadline; ++k) {
          ssize_t n = ::recv(fd, drop, sizeof drop, 0);
          if (n > 0) continue;
          if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return Step::Wait;
          return Step::Close;
        }
        return Clock::now() < deadline ? Step::Wait : Step::Close;
      }
      // Phase::Reply
      if (sent == out.size() && fileLeft > 0) {
        // Loads more of the file only once out is sent in full, and out first holds the response
        // head, so the head goes first. With full reads, a file of 40000 bytes goes as 16384,
        // 16384 and 7232.
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(SendChunk, fileLeft)));
        ssize_t n = ::pread(fileFd, out.data(), out.size(), static_cast<off_t>(fileOffset));
        // A file cut short while it is sent ends the connection: the client
        // sees fewer bytes than announced rather than a body padded out.
        if (n <= 0) return Step::Close;
        // pread may give less than asked; without the cut, the unread end of out would be sent as
        // part of the file.
        out.resize(static_cast<std::size_t>(n));
        sent = 0;
        fileOffset += static_cast<std::uint64_t>(n);
        fileLeft -= static_cast<std::uint64_t>(n);
      }
      if (sent < out.size()) {
        // When this has to wait, out and sent stay as they are, so the next turn passes the same
        // bytes again, as OpenSSL requires when SSL_write is repeated.
        long n = transmit(out.data() + sent, out.size() - sent, step);
        if (n < 0) return Step::Close;
        if (n == 0) return step;
        sent += static_cast<std::size_t>(n);
        // Each piece sent renews the time, so a large file may take as long as it needs while the
        // client keeps reading.
        deadline = Clock::now() + limits.writeStall;
        continue;
      }
      if (fileFd >= 0) {
        ::close(fileFd);
        fileFd = -1;
      }
      if (closeAfter) {
        // Closing with the client's bytes unread would reset the connection
        // and could destroy the reply before it is read: stop sending, then
        // read and drop what still comes for a moment.
        if (ssl) SSL_shutdown(ssl);
        ::shutdown(fd, SHUT_WR);
        phase = Phase::Linger;
        // Lingering only reads, so poll must look for input even if the last send had waited for
        // room.
        wantWrite = false;
        deadline = Clock::now() + LingerTime;
        continue;
      }
      // in is left alone, as it may already hold the next request.
      out.clear();
      sent = 0;
      phase = Phase::Head;
      deadline = Clock::now() + limits.headTime;
    }
  }
};

ConnectionLoop::ConnectionLoop(int listenFd, SSL_CTX* tls, RequestHandler handler, LoopLimits limits)
    : listenFd_(listenFd), tls_(tls), handler_(std::move(handler)), limits_(limits) {}

ConnectionLoop::~ConnectionLoop() {
  stop();
  if (listenFd_ >= 0) ::close(listenFd_);
}

void ConnectionLoop::start() {
  // OpenSSL writes to the socket with write(): a client gone mid-response
  // must be an error on that connection, not a signal that ends the process.
  ::signal(SIGPIPE, SIG_IGN);
  // Every worker polls this socket, so one may wake for a connection that another has just taken;
  // a blocking accept would then hold up all its connections.
  setNonBlocking(listenFd_);
  for (std::size_t i = 0; i < std::max<std::size_t>(1, limits_.workers); ++i) {
    // One pipe for each worker: the worker closes the reading end, stop() the writing end.
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a wake-up pipe");
    wakeWrite_.push_back(pipeFds[1]);
    workers_.emplace_back([this, wake = pipeFds[0]] {
      try {
        work(wake);
      } catch (...) {
      }
      ::close(wake);
      // Without a stop() the worker left by itself, through a failed poll or an exception, which
      // ended() then reports.
      if (!stopping_) ended_ = true;
    });
  }
}

void ConnectionLoop::stop() {
  // Only the first call does the work. It must not come from a handler, since that worker would be
  // joining itself.
  if (stopping_.exchange(true)) return;
  for (int w : wakeWrite_) {
    char c = 1;
    // The result does not matter: a worker that ended early has closed its end, and the write just
    // fails, SIGPIPE being ignored since start().
    [[maybe_unused]] auto n = ::write(w, &c, 1);
  }
  for (auto& t : workers_)
    if (t.joinable()) t.join();
  // Closed only after the joins, since a running worker still uses these descriptors and their
  // numbers could be given to something else.
  for (int w : wakeWrite_) ::close(w);
  wakeWrite_.clear();
  if (listenFd_ >= 0) ::close(listenFd_);
  listenFd_ = -1;
}

void ConnectionLoop::work(int wakeFd) {
  std::list<std::unique_ptr<Connection>> connections;
  std::vector<pollfd> fds;
  std::vector<Connection*> polled;
  auto pauseAcceptUntil = Clock::time_point{};
  while (!stopping_) {
    auto now = Clock::now();
    fds.clear();
    polled.clear();
    fds.push_back({wakeFd, POLLIN, 0});
    const bool accepting = now >= pauseAcceptUntil;
    // poll skips a negative descriptor, so during a pause the listener keeps its slot and the
    // connections still begin at index 2.
    fds.push_back({accepting ? listenFd_ : -1, POLLIN, 0});
    auto next = now + std::chrono::seconds(1);
    if (!accepting) next = std::min(next, pauseAcceptUntil);
    for (auto& c : connections) {
      fds.push_back({c->fd, static_cast<short>(c->wantWrite ? POLLOUT : POLLIN), 0});
      polled.push_back(c.get());
      next = std::min(next, c->deadline);
    }
    // The cast drops fractions, so 1 is added: a deadline 0.4 ms away waits 1 ms instead of
    // spinning at 0. One already past gives 0, never a negative value, which would wait without
    // end.
    int waitMs = static_cast<int>(std::max<long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count() + 1));
    if (::poll(fds.data(), fds.size(), waitMs) < 0 && errno != EINTR) return;
    if (stopping_) break;

    now = Clock::now();
    std::vector<Connection*> closing;
    for (std::size_t i = 0; i < polled.size(); ++i) {
      Connection* c = polled[i];
      bool ready = fds[i + 2].revents != 0;
      if (!ready && now < c->deadline) continue;
      // A connection that is not ready gets here only once its deadline has passed. Closing is put
      // off until after the loop, because polled still points into the list.
      if (!ready || c->advance(handler_, limits_) == Connection::Step::Close) closing.push_back(c);
    }
    for (Connection* c : closing) {
      connections.remove_if([c](const std::unique_ptr<Connection>& p) { return p.get() == c; });
      --open_;
    }

    if (accepting && (fds[1].revents & POLLIN)) {
      // Bounded, so that a rush of new clients does not keep the existing ones waiting.
      for (int k = 0; k < 64; ++k) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
          // Out of descriptors: the waiting connection stays queued; look again shortly.
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            pauseAcceptUntil = Clock::now() + std::chrono::milliseconds(100);
          break;
        }
        if (open_ >= limits_.maxConnections) {
          ::close(fd);
          continue;
        }
        // Head and file go out in separate sends; without this the kernel could hold back a small
        // last piece until the client acknowledges the one before.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // The socket belongs to the connection from here on, so each continue below closes it by
        // destroying c.
        auto c = std::make_unique<Connection>(fd, tls_);
        if (tls_ && !c->ssl) continue;
        ++open_;
        c->deadline = Clock::now() + limits_.headTime;
        // Tried at once, as the first bytes may already be there; it also settles which event the
        // first poll waits for.
        if (c->advance(handler_, limits_) == Connection::Step::Close) {
          --open_;
          continue;
        }
        connections.push_back(std::move(c));
      }
    }
  }
  open_ -= connections.size();
}

}  // namespace lumora::serve
