/*
 * Starts the sample-pack servers lazily and holds them in function statics, so later calls return
 * the same addresses. The nginx variant borrows the probe of the first server and therefore starts
 * that one too. The half-body server instead belongs to its object: the constructor binds and
 * starts the listening thread, and the destructor wakes waiting answers before it joins.
 */
#include "bench_servers.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

#include "bench_content.h"
#include "content_tree.h"
#include "lumora-serve/content_server.h"
#include "lumora-serve/test_certificate.h"
#include "nginx_server.h"
#include "test_support.h"

namespace lumora::bench {

const ServedPack& samplePackServer() {
  // Declared before server so that it exists when caOut is built and is destroyed after the
  // server.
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

const ServedPack* nginxPackServer(bool http2) {
  struct Nginx {
    testing::TempDir dir;
    std::unique_ptr<serve_test::NginxServer> server;
    ServedPack pack;
  };
  // One slot for each protocol: 0 is HTTP/1.1, 1 is HTTP/2.
  static std::unique_ptr<Nginx> running[2];
  if (!serve_test::NginxServer::available()) return nullptr;
  auto& n = running[http2 ? 1 : 0];
  if (!n) {
    const ServedPack& probe = samplePackServer();
    auto made = std::make_unique<Nginx>();
    auto certs = serve::makeTestCertificates();
    auto tls = made->dir.path() / "tls";
    serve_test::writeText(tls / "ca.pem", certs.ca.certificatePem);
    serve_test::writeText(tls / "server.pem", certs.server.certificatePem);
    serve_test::writeText(tls / "server.key", certs.server.privateKeyPem);
    made->server = std::make_unique<serve_test::NginxServer>(made->dir.path() / "nginx", shareDir() / "server",
                                                             tls / "server.pem", tls / "server.key", http2);
    made->pack = ServedPack{made->server->baseUrl(), probe.probe, tls / "ca.pem"};
    // Stored only once complete: if a step above throws, the slot stays null and the next call
    // tries again.
    n = std::move(made);
  }
  return &n->pack;
}

HalfBodyServer::HalfBodyServer() : server_(std::make_unique<httplib::Server>()) {
  // Registered first, because httplib takes the first pattern that matches and ".*" matches /probe
  // too.
  server_->Get("/probe", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
  server_->Get(".*", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(BodyBytes, "application/octet-stream",
                             [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               static const std::string half(BodyBytes / 2, 'x');
                               // At offset 0 this sends 500 of the 1000 bytes; from offset 500 on,
                               // the wait below runs instead.
                               if (offset < half.size()) return sink.write(half.data() + offset, half.size() - offset);
                               std::unique_lock<std::mutex> lock(mutex_);
                               stopping_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; });
                               // True without writing keeps the answer open and httplib asks
                               // again; false cancels it once stop_ is set.
                               return !stop_;
                             });
  });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the half-body server cannot listen");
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
