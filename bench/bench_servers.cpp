#include "bench_servers.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>

#include "bench_content.h"
#include "lumora-serve/content_server.h"
#include "test_support.h"

namespace lumora::bench {
namespace {

// httplib listens with a backlog of 5; a pool's list connects at once, so the
// bound socket listens again with a wider queue.
class WideBacklogServer : public httplib::Server {
 public:
  bool widenBacklog() { return ::listen(svr_sock_, SOMAXCONN) == 0; }
};

}  // namespace

const ServedPack& samplePackServer() {
  static testing::TempDir dir;
  static serve::ContentServer server([] {
    serve::ServeOptions o;
    o.root = shareDir() / "server";
    o.httpsPort = 0;
    o.probePort = 0;
    o.caOut = dir.path() / "ca.pem";
    return o;
  }());
  static ServedPack pack = [] {
    server.start();
    return ServedPack{server.baseUrl(), server.probeUrl(), dir.path() / "ca.pem"};
  }();
  return pack;
}

HalfBodyServer::HalfBodyServer() : server_(std::make_unique<WideBacklogServer>()) {
  // One thread per held connection: a whole pool's list is in flight at once.
  server_->new_task_queue = [] { return new httplib::ThreadPool(128); };
  server_->Get("/probe", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  server_->Get(".*", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(BodyBytes, "application/octet-stream",
                             [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               static const std::string half(BodyBytes / 2, 'x');
                               if (offset < half.size()) return sink.write(half.data() + offset, half.size() - offset);
                               std::unique_lock<std::mutex> lock(mutex_);
                               stopping_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
                               return !stop_;
                             });
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0 || !static_cast<WideBacklogServer&>(*server_).widenBacklog())
    throw std::runtime_error("the half-body server cannot listen");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
}

HalfBodyServer::~HalfBodyServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  stopping_.notify_all();
  server_->stop();
  thread_.join();
}

std::string HalfBodyServer::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

}  // namespace lumora::bench
