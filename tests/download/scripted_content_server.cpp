/*
 * Runs an HTTPS server inside the test process: the constructor registers one GET handler, binds a
 * loopback port and starts the listening loop on its own thread. For a request the handler looks
 * up the scripted reply by bare file name, reads the file under the root, and shapes status,
 * headers and body to match. Handlers run on pool threads while a test sets replies and reads
 * counts, so those maps and the default reply share one mutex. The stop flag is atomic instead,
 * because a streaming body polls it between writes.
 */
#include "scripted_content_server.h"

#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

#include <httplib.h>
#include <openssl/pem.h>

#include "lumora-serve/test_certificate.h"
#include "platform/atomic_file.h"
#include "test_servers.h"

namespace lumora::testing {
namespace {

constexpr const char* ContentType = "application/octet-stream";
// Long enough that, on a loaded machine, a file sent whole beside late ones
// still finishes first.
constexpr auto LatePause = std::chrono::milliseconds(600);
// Both the surplus of the overlong replies and the size of one piece of the endless one: 65536
// bytes.
constexpr std::size_t ExtraBytes = 64 * 1024;

// httplib listens with a backlog of 5; a download run connects once per file,
// all at once, so the queue is widened as lumora-serve does.
class WideSslServer : public httplib::SSLServer {
 public:
  using httplib::SSLServer::SSLServer;
  // Calling listen() again on a listening socket only changes its backlog. It needs the socket
  // that binding creates, so it must come after bind_to_any_port.
  bool widenBacklog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

// Owns the parsed OpenSSL objects, unlike serve::PemIdentity, which carries the PEM text.
struct PemIdentity {
  std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
};

// The memory BIOs read the PEM text in place without copying it, so pem must outlive the call. A
// failed BIO or a failed parse leaves a null pointer, and both end in the one throw.
PemIdentity parseIdentity(const serve::PemIdentity& pem) {
  PemIdentity id;
  std::unique_ptr<BIO, decltype(&BIO_free)> certBio(
      BIO_new_mem_buf(pem.certificatePem.data(), static_cast<int>(pem.certificatePem.size())), BIO_free);
  std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(
      BIO_new_mem_buf(pem.privateKeyPem.data(), static_cast<int>(pem.privateKeyPem.size())), BIO_free);
  if (certBio) id.cert.reset(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
  if (keyBio) id.key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
  if (!id.cert || !id.key) throw std::runtime_error("TLS: the made certificate does not parse");
  return id;
}

std::string fileNameOf(const std::string& urlPath) {
  auto slash = urlPath.rfind('/');
  return slash == std::string::npos ? urlPath : urlPath.substr(slash + 1);
}

}  // namespace

ScriptedContentServer::ScriptedContentServer(std::filesystem::path root) : root_(std::move(root)) {
  auto certs = serve::makeTestCertificates();
  caPem_ = certs.ca.certificatePem;
  // The TLS context takes its own references to the certificate and key, so this local may be
  // freed when the constructor returns.
  const PemIdentity identity = parseIdentity(certs.server);
  auto server = std::make_unique<WideSslServer>(identity.cert.get(), identity.key.get());
  if (!server->is_valid()) throw std::runtime_error("TLS: the scripted server cannot use its certificate");
  // A late or endless reply, or an idle kept-alive connection, occupies a worker for its whole
  // duration. With few threads, other files would queue behind those and finish in the wrong
  // order. httplib takes ownership of the pool.
  server->new_task_queue = [] { return new httplib::ThreadPool(96); };
  server->set_keep_alive_timeout(1);
  server->set_tcp_nodelay(true);
  server->Get(R"(/Lumora/[^/]+/[^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string name = fileNameOf(req.path);
    // Counted before the file is looked up, so a request that ends in a 404 counts too.
    const Reply reply = replyFor(name);
    // The leading slash has to go: joining root_ with an absolute path would discard root_.
    auto bytes = readFileWhole(root_ / req.path.substr(1), 64u << 20);
    if (reply == Reply::NotFound || !bytes || req.path.find("..") != std::string::npos) {
      res.status = 404;
      res.set_content("not found\n", "text/plain");
      return;
    }
    // The content providers below run after this handler has returned; their copies of the shared
    // pointer keep the bytes alive until the response is finished.
    auto body = std::make_shared<std::string>(bytes->begin(), bytes->end());
    switch (reply) {
      case Reply::Late:
        std::this_thread::sleep_for(LatePause);
        [[fallthrough]];
      case Reply::Whole:
      case Reply::NotFound:
        res.set_content(*body, ContentType);
        return;
      case Reply::NoLength:
        // httplib calls the provider repeatedly, with offset as the bytes written so far. A 5-byte
        // body goes out as 2 bytes at offset 0 and 3 at offset 2, and offset 5 ends it; a 1-byte
        // body has half 0 and goes out in one piece.
        res.set_chunked_content_provider(ContentType, [body](std::size_t offset, httplib::DataSink& sink) {
          // Two chunks, then the end.
          std::size_t half = body->size() / 2;
          if (offset == 0 && half > 0) return sink.write(body->data(), half);
          if (offset < body->size()) return sink.write(body->data() + offset, body->size() - offset);
          sink.done();
          return true;
        });
        return;
      case Reply::CutHalf:
        res.set_content_provider(body->size(), ContentType,
                                 [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                   // The connection drops once half is out.
                                   if (offset > 0 || body->size() < 2) return false;
                                   return sink.write(body->data(), body->size() / 2);
                                 });
        return;
      case Reply::Endless:
        res.set_chunked_content_provider(ContentType, [this](std::size_t, httplib::DataSink& sink) {
          // One buffer serves all endless replies. The provider gives up when the client is gone
          // or the server is stopping; without the flag, a client that kept reading would hold its
          // worker forever.
          static const std::string piece(ExtraBytes, 'e');
          return !stopping_ && sink.write(piece.data(), piece.size());
        });
        return;
      case Reply::Longer:
        body->append(ExtraBytes, 'x');
        res.set_content(*body, ContentType);
        return;
      case Reply::Gzip:
      case Reply::Deflate:
      case Reply::GzipPastItsLength:
      case Reply::GzipBadCheck:
      case Reply::UnknownCoding: {
        const char* coding = reply == Reply::Deflate ? "deflate" : reply == Reply::UnknownCoding ? "compress" : "gzip";
        // Appended before coding, so the gzip stream itself is valid and only its decoded length
        // exceeds the file's.
        if (reply == Reply::GzipPastItsLength) body->append(ExtraBytes, 'x');
        res.set_header("Content-Encoding", coding);
        std::string sent = reply == Reply::UnknownCoding ? *body : codedAs(*body, coding);
        res.set_content(reply == Reply::GzipBadCheck ? withBadCheck(std::move(sent)) : sent, ContentType);
        return;
      }
      case Reply::LongerNoLength:
        res.set_chunked_content_provider(ContentType, [body](std::size_t offset, httplib::DataSink& sink) {
          static const std::string extra(ExtraBytes, 'x');
          // With a 10-byte file, offset 0 sends the file, offset 10 sends the surplus, and offset
          // 65546 matches neither test and ends the body.
          if (offset == 0) return sink.write(body->data(), body->size());
          if (offset == body->size()) return sink.write(extra.data(), extra.size());
          sink.done();
          return true;
        });
        return;
    }
  });
  port_ = server->bind_to_any_port("127.0.0.1");
  if (port_ < 0 || !server->widenBacklog()) throw std::runtime_error("the scripted server cannot listen");
  auto* raw = server.get();
  server_ = std::move(server);
  // The thread uses a raw pointer because ownership has moved to server_, which outlives the
  // thread through the join in the destructor. The wait that follows matters for stopping too:
  // httplib's stop() does nothing on a server that is not running yet.
  thread_ = std::thread([raw] { raw->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ScriptedContentServer::~ScriptedContentServer() {
  // The flag goes first so that endless replies end; the listening loop waits for its workers
  // before it returns, and join() waits for the loop.
  stopping_ = true;
  server_->stop();
  thread_.join();
}

void ScriptedContentServer::reply(const std::string& fileName, Reply r) {
  std::lock_guard lock(mutex_);
  replies_[fileName] = r;
}

void ScriptedContentServer::replyToOthers(Reply r) {
  std::lock_guard lock(mutex_);
  others_ = r;
}

Reply ScriptedContentServer::replyFor(const std::string& fileName) {
  std::lock_guard lock(mutex_);
  ++requests_[fileName];
  auto it = replies_.find(fileName);
  return it == replies_.end() ? others_ : it->second;
}

std::string ScriptedContentServer::baseUrl() const { return "https://127.0.0.1:" + std::to_string(port_); }

// Uses find rather than operator[], so asking about a file never requested gives 0 and adds no
// entry.
int ScriptedContentServer::requests(const std::string& fileName) const {
  std::lock_guard lock(mutex_);
  auto it = requests_.find(fileName);
  return it == requests_.end() ? 0 : it->second;
}

int ScriptedContentServer::totalRequests() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& [name, count] : requests_) n += count;
  return n;
}

}  // namespace lumora::testing
