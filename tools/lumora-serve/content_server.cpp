#include "lumora-serve/content_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <stdexcept>
#include <thread>

#include "lumora-serve/connection_loop.h"
#include "lumora-serve/content_path.h"
#include "lumora-serve/server_tls.h"
#include "lumora-serve/test_certificate.h"
#include "platform/atomic_file.h"

namespace lumora::serve {
namespace {

constexpr const char* ContentType = "application/octet-stream";
constexpr std::uint64_t MaxPemFileBytes = std::uint64_t{1024} * 1024;

Reply notFound() {
  Reply r;
  r.status = 404;
  r.body = "not found\n";
  return r;
}

bool isGetOrHead(const RequestHead& req) { return req.method == "GET" || req.method == "HEAD"; }

Reply serveFile(const std::filesystem::path& root, const RequestHead& req) {
  if (!isGetOrHead(req)) return notFound();
  auto path = resolveContentPath(root, req.path);
  if (!path) return notFound();
  // O_NONBLOCK: a FIFO swapped in since the check must not hang the worker.
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return notFound();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return notFound();
  }
  Reply r;
  r.contentType = ContentType;
  r.fileFd = fd;
  r.fileLength = static_cast<std::uint64_t>(st.st_size);
  return r;
}

Reply answerProbe(const RequestHead& req) {
  if (!isGetOrHead(req)) return notFound();
  Reply r;
  r.body = "ok";
  return r;
}

bool isIpAddress(const std::string& s) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, s.c_str(), buf) == 1 || ::inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

std::string readPemFile(const std::filesystem::path& file, const char* what) {
  std::string why;
  auto bytes = readFileWhole(file, MaxPemFileBytes, &why);
  if (!bytes) throw std::runtime_error(std::string("cannot read the ") + what + " " + file.string() + " (" + why + ")");
  return std::string(bytes->begin(), bytes->end());
}

// A listening socket on the address and port (0: any free one); -1 on failure.
// SO_REUSEADDR only: with SO_REUSEPORT a second server on the same port would
// start without an error and take half the connections.
int listenOn(const std::string& address, int port, int& boundPort) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
  int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int yes = 1;
  bool ok = fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) == 0 &&
            ::bind(fd, found->ai_addr, found->ai_addrlen) == 0 && ::listen(fd, SOMAXCONN) == 0;
  ::freeaddrinfo(found);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (ok && ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
    boundPort = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                                   : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

struct CtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

}  // namespace

struct ContentServer::Listener {
  std::unique_ptr<ConnectionLoop> loop;
  int port = -1;
};

struct ContentServer::Tls {
  std::unique_ptr<SSL_CTX, CtxFree> ctx;
};

ContentServer::ContentServer(ServeOptions options)
    : options_(std::move(options)),
      https_(std::make_unique<Listener>()),
      probe_(std::make_unique<Listener>()),
      tls_(std::make_unique<Tls>()) {}

ContentServer::~ContentServer() { stop(); }

void ContentServer::start() {
  if (tls_->ctx) throw std::logic_error("a content server starts once");
  std::error_code ec;
  root_ = std::filesystem::canonical(options_.root, ec);
  if (ec || !std::filesystem::is_directory(root_)) {
    throw std::runtime_error("the content root " + options_.root.string() + " is not a folder");
  }
  if (options_.certFile.empty() != options_.keyFile.empty()) {
    throw std::runtime_error("a certificate and its key go together (--cert with --key)");
  }
  if (!options_.certFile.empty() && !options_.caOut.empty()) {
    throw std::runtime_error("--ca-out writes the CA made at start; a given certificate has a CA of its own");
  }

  std::string chain, key;
  if (options_.certFile.empty()) {
    auto names = loopbackSubjectAltNames();
    if (isIpAddress(options_.bind) && options_.bind != "127.0.0.1") names.push_back("IP:" + options_.bind);
    auto made = makeTestCertificates(names);
    caPem_ = made.ca.certificatePem;
    chain = made.server.certificatePem;
    key = made.server.privateKeyPem;
  } else {
    chain = readPemFile(options_.certFile, "certificate");
    key = readPemFile(options_.keyFile, "key");
  }

  tls_->ctx.reset(SSL_CTX_new(TLS_server_method()));
  if (!tls_->ctx) throw std::runtime_error("TLS: no TLS context");
  if (std::string error = useServerIdentity(*tls_->ctx, chain, key); !error.empty())
    throw std::runtime_error("TLS: " + error);

  started_ = true;
  try {
    const std::filesystem::path root = root_;
    startListener(*https_, options_.httpsPort, "HTTPS", tls_->ctx.get(),
                  [root](const RequestHead& req) { return serveFile(root, req); });
    startListener(*probe_, options_.probePort, "probe", nullptr, answerProbe);
    if (!options_.caOut.empty()) {
      std::string error = writeFileAtomic(options_.caOut, Bytes(caPem_.begin(), caPem_.end()));
      if (!error.empty()) throw std::runtime_error("cannot write the CA file: " + error);
    }
  } catch (...) {
    stop();
    throw;
  }
}

void ContentServer::startListener(Listener& l, int port, const char* what, SSL_CTX* tls,
                                  std::function<Reply(const RequestHead&)> handler) {
  int fd = listenOn(options_.bind, port, l.port);
  if (fd < 0) {
    throw std::runtime_error(std::string("cannot listen for ") + what + " on " + options_.bind + ":" +
                             std::to_string(port) + " (in use, or not an address of this machine)");
  }
  LoopLimits limits;
  limits.headTime = limits.writeStall = options_.clientTime;
  // TLS handshakes cost the processor; the probe answers two bytes.
  limits.workers = tls ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4) : 1;
  l.loop = std::make_unique<ConnectionLoop>(fd, tls, std::move(handler), limits);
  l.loop->start();
}

void ContentServer::stop() {
  bool wasStarted = started_;
  started_ = false;
  if (!wasStarted) return;
  for (Listener* l : {https_.get(), probe_.get()})
    if (l->loop) l->loop->stop();
}

bool ContentServer::failed() const {
  return started_ && ((https_->loop && https_->loop->ended()) || (probe_->loop && probe_->loop->ended()));
}

int ContentServer::httpsPort() const { return https_->port; }
int ContentServer::probePort() const { return probe_->port; }

std::string ContentServer::hostForUrl() const {
  // A server on every address is reached on loopback.
  if (options_.bind == "0.0.0.0") return "127.0.0.1";
  if (options_.bind == "::") return "[::1]";
  if (options_.bind.find(':') != std::string::npos) return "[" + options_.bind + "]";
  return options_.bind;
}

std::string ContentServer::baseUrl() const { return "https://" + hostForUrl() + ":" + std::to_string(httpsPort()); }

std::string ContentServer::probeUrl() const {
  return "http://" + hostForUrl() + ":" + std::to_string(probePort()) + "/probe";
}

std::string ContentServer::readyLine() const { return "lumora-serve: " + baseUrl() + " (probe " + probeUrl() + ")"; }

}  // namespace lumora::serve
