#pragma once
// An HTTPS content server of the download tests' own, on a free loopback
// port with a CA made for it: it serves a content tree like lumora-serve, but
// each file can be given another reply (no length, cut mid-body, a 404, late),
// and it counts the requests of each file.
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class SSLServer;
}

namespace lumora::testing {

enum class Reply {
  Whole,     // the file's bytes with a Content-Length
  NoLength,  // the file's bytes chunked, with no length announced
  CutHalf,   // announces the whole length, sends half, then drops the connection
  NotFound,  // a 404
  Late,      // the whole file, after a pause
  Endless,   // chunked, no length, never ends
  Longer,    // the file's bytes and 64 KiB more, all announced
  LongerNoLength,  // the file's bytes, then 64 KiB more in a second chunk, no length
  // Coded whatever the request asks, with the coded length announced:
  Gzip,              // the file's bytes gzip-coded
  Deflate,           // the file's bytes deflate-coded
  GzipPastItsLength,  // gzip-coded: the file's bytes and 64 KiB more, a few hundred bytes coded
  GzipBadCheck,      // gzip-coded, one bit of the trailer's CRC flipped: wrong only at its end
  UnknownCoding,     // the file's bytes labelled "compress", a coding libcurl cannot decode
};

class ScriptedContentServer {
 public:
  // Serves root/Lumora/<server folder>/<file>.
  explicit ScriptedContentServer(std::filesystem::path root);
  ~ScriptedContentServer();
  ScriptedContentServer(const ScriptedContentServer&) = delete;
  ScriptedContentServer& operator=(const ScriptedContentServer&) = delete;

  // The reply for a file name ("Q30F.lcm") in any folder; Whole unless told.
  void reply(const std::string& fileName, Reply r);
  void replyToOthers(Reply r);

  std::string baseUrl() const;  // "https://127.0.0.1:<port>"
  int port() const { return port_; }
  const std::string& caCertificatePem() const { return caPem_; }
  int requests(const std::string& fileName) const;
  int totalRequests() const;

 private:
  Reply replyFor(const std::string& fileName);

  std::filesystem::path root_;
  std::string caPem_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = -1;
  mutable std::mutex mutex_;
  std::map<std::string, Reply> replies_;
  Reply others_ = Reply::Whole;
  std::map<std::string, int> requests_;
  std::atomic<bool> stopping_{false};
};

}  // namespace lumora::testing
