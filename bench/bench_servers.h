#pragma once
// Servers for the benchmarks: the sample pack served by lumora-serve's
// server (the nginx it runs as a child of this process) and by Debian's nginx
// beside it under the tests' plain configuration, and a server whose answers
// never finish.
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace lumora::bench {

struct ServedPack {
  std::string base;     // ContentServerBase
  std::string probe;    // the reachability probe's address
  std::filesystem::path caFile;
};
// The build's sample pack over HTTPS, started on first use and kept for the run.
const ServedPack& samplePackServer();
// The same pack served by nginx on loopback, over HTTP/2 or HTTP/1.1 only,
// started on first use and kept for the run; null when nginx is not installed.
// The probe stays lumora-serve's.
const ServedPack* nginxPackServer(bool http2);

// Plain HTTP on loopback: /probe answers "ok"; every other GET announces a
// body of BodyBytes and sends half of it, then holds the connection open until
// the server goes. Transfers to it stay in flight showing "50%"; the client's
// others to it wait for a connection. httplib's default pool has a thread for
// each connection the client keeps to one host.
class HalfBodyServer {
 public:
  // Below the length the manifest gives every sample content file: a body
  // announcing more would be refused at once.
  static constexpr std::size_t BodyBytes = 1000;
  HalfBodyServer();
  ~HalfBodyServer();
  HalfBodyServer(const HalfBodyServer&) = delete;
  HalfBodyServer& operator=(const HalfBodyServer&) = delete;
  std::string base() const;
  std::string probe() const { return base() + "/probe"; }

 private:
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable stopping_;
  bool stop_ = false;
};

}  // namespace lumora::bench
