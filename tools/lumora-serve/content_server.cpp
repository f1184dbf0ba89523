#include "lumora-serve/content_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include <httplib.h>

#include "lumora-serve/content_path.h"
#include "lumora-serve/server_tls.h"
#include "lumora-serve/test_certificate.h"
#include "platform/atomic_file.h"

namespace lumora::serve {
namespace {

constexpr const char* ContentType = "application/octet-stream";
// A download run opens a connection per file, all at once (78 for the largest
// list), and each connection holds a worker while it is kept alive.
constexpr std::size_t HttpsWorkers = 128;
// Idle kept-alive connections also hold up stop(), so they are not kept long.
constexpr time_t KeepAliveSeconds = 2;
constexpr std::size_t ReadChunk = std::size_t{64} * 1024;
constexpr std::uint64_t MaxPemFileBytes = std::uint64_t{1024} * 1024;

// An open file shared by the response's content provider, closed when the
// response is done with it.
struct OpenFile {
  explicit OpenFile(int f) : fd(f) {}
  ~OpenFile() { ::close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

void notFound(httplib::Response& res) {
  res.status = 404;
  res.set_content("not found\n", "text/plain");
}

bool isGetOrHead(const httplib::Request& req) { return req.method == "GET" || req.method == "HEAD"; }

void serveFile(const std::filesystem::path& root, const httplib::Request& req, httplib::Response& res) {
  if (!isGetOrHead(req)) {
    // The request's body is left unread, so the connection cannot carry another request.
    res.set_header("Connection", "close");
    return notFound(res);
  }
  auto path = resolveContentPath(root, req.path);
  if (!path) return notFound(res);
  // O_NONBLOCK: a FIFO swapped in since the check must not hang the worker.
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return notFound(res);
  auto file = std::make_shared<OpenFile>(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return notFound(res);
  auto size = static_cast<std::size_t>(st.st_size);
  if (size == 0) {
    // A provider of length 0 would go out without a Content-Length.
    res.set_content("", ContentType);
    return;
  }
  res.set_content_provider(size, ContentType, [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
    char buffer[ReadChunk];
    ssize_t n = ::pread(file->fd, buffer, std::min(length, sizeof buffer), static_cast<off_t>(offset));
    // A file cut short while it is sent ends the connection: the client sees
    // fewer bytes than announced rather than a body padded out.
    if (n <= 0) return false;
    return sink.write(buffer, static_cast<std::size_t>(n));
  });
}

void answerProbe(const httplib::Request& req, httplib::Response& res) {
  if (!isGetOrHead(req)) {
    res.set_header("Connection", "close");
    return notFound(res);
  }
  res.status = 200;
  res.set_content("ok", "text/plain");
}

// httplib's default sets SO_REUSEPORT, under which a second server on the same
// port starts without an error and takes half the connections.
void reuseAddressOnly(int sock) {
  int yes = 1;
  ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// httplib listens with a backlog of 5: of the connections a download run
// opens at once, the rest would wait for the client to send its SYN again
// (a second or more). Listening again on the bound socket widens the queue.
template <class Base>
class WideBacklogServer : public Base {
 public:
  using Base::Base;
  bool widenBacklog() { return ::listen(this->svr_sock_, SOMAXCONN) == 0; }
};

bool isIpAddress(const std::string& s) {
  unsigned char buf[16];
  return ::inet_pton(AF_INET, s.c_str(), buf) == 1 || ::inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

std::string readPemFile(const std::filesystem::path& file, const char* what) {
  auto bytes = readFileWhole(file, MaxPemFileBytes);
  if (!bytes) throw std::runtime_error(std::string("cannot read the ") + what + " " + file.string());
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace

struct ContentServer::Listener {
  std::unique_ptr<httplib::Server> server;
  std::function<bool()> widenBacklog;
  std::thread thread;
  std::atomic<bool> ended{false};
  int port = -1;
};

ContentServer::ContentServer(ServeOptions options)
    : options_(std::move(options)), https_(std::make_unique<Listener>()), probe_(std::make_unique<Listener>()) {}

ContentServer::~ContentServer() { stop(); }

void ContentServer::start() {
  if (https_->server) throw std::logic_error("a content server starts once");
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

  std::string tlsError;
  auto https = std::make_unique<WideBacklogServer<httplib::SSLServer>>([&](SSL_CTX& ctx) {
    tlsError = useServerIdentity(ctx, chain, key);
    return tlsError.empty();
  });
  if (!https->is_valid()) throw std::runtime_error("TLS: " + (tlsError.empty() ? "no TLS context" : tlsError));
  https->new_task_queue = [] { return new httplib::ThreadPool(HttpsWorkers); };
  https->set_pre_routing_handler([root = root_](const httplib::Request& req, httplib::Response& res) {
    serveFile(root, req, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  https_->widenBacklog = [s = https.get()] { return s->widenBacklog(); };
  https_->server = std::move(https);

  auto probe = std::make_unique<WideBacklogServer<httplib::Server>>();
  probe_->widenBacklog = [s = probe.get()] { return s->widenBacklog(); };
  probe_->server = std::move(probe);
  probe_->server->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    answerProbe(req, res);
    return httplib::Server::HandlerResponse::Handled;
  });

  started_ = true;
  try {
    startListener(*https_, options_.httpsPort, "HTTPS");
    startListener(*probe_, options_.probePort, "probe");
    if (!options_.caOut.empty()) {
      std::string error = writeFileAtomic(options_.caOut, Bytes(caPem_.begin(), caPem_.end()));
      if (!error.empty()) throw std::runtime_error("cannot write the CA file: " + error);
    }
  } catch (...) {
    stop();
    throw;
  }
}

void ContentServer::startListener(Listener& l, int port, const char* what) {
  l.server->set_socket_options(reuseAddressOnly);
  l.server->set_keep_alive_timeout(KeepAliveSeconds);
  // Headers and body go out in separate writes; with Nagle's algorithm each
  // small response would wait for the client's delayed acknowledgement.
  l.server->set_tcp_nodelay(true);
  l.port = port == 0 ? l.server->bind_to_any_port(options_.bind)
                     : (l.server->bind_to_port(options_.bind, port) ? port : -1);
  if (l.port < 0) {
    throw std::runtime_error(std::string("cannot listen for ") + what + " on " + options_.bind + ":" +
                             std::to_string(port) + " (in use, or not an address of this machine)");
  }
  if (!l.widenBacklog()) throw std::runtime_error(std::string("cannot listen for ") + what);
  l.thread = std::thread([&l] {
    l.server->listen_after_bind();
    l.ended = true;
  });
  // stop() only reaches a server whose accept loop has begun.
  while (!l.server->is_running() && !l.ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (l.ended) throw std::runtime_error(std::string("the ") + what + " port stopped at once");
}

void ContentServer::stop() {
  bool wasStarted = started_;
  started_ = false;
  if (!wasStarted) return;
  for (Listener* l : {https_.get(), probe_.get()}) {
    if (!l->thread.joinable()) continue;
    l->server->stop();
    l->thread.join();
  }
}

bool ContentServer::failed() const { return started_ && (https_->ended || probe_->ended); }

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
