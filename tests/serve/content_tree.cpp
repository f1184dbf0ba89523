/*
 * Builds reproducible content for server tests and moves it to and from disk. Sample files are
 * made in memory first, then written under a root by joining each URL path to it, so a test can
 * compare served bytes with the ones it still holds. Nothing is shared between calls, and failures
 * to write or to get a port are thrown.
 */
#include "content_tree.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace lumora::serve_test {

std::string sampleBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed * 7919u + 17u);
  std::string out(n, '\0');
  // The standard fixes mt19937's output, so a seed gives the same bytes on every platform.
  for (auto& c : out) c = static_cast<char>(gen() & 0xff);
  return out;
}

std::vector<TreeFile> sampleFiles() {
  struct Entry {
    const char* path;
    std::size_t size;
  };
  // The big file is 3145735 bytes: 48 blocks of 64 KiB and 7 bytes over.
  const Entry entries[] = {
      {"/Lumora/Math_01/q01.lcm", 1000},
      {"/Lumora/Math_01/q02.lcm", 0},
      {"/Lumora/Math_01/q03.lcm", 1},
      {"/Lumora/Math_01/q04.lcm", std::size_t{64} * 1024},
      {"/Lumora/Math_01/q05.lcm", std::size_t{64} * 1024 + 1},
      {"/Lumora/Math_01/big.lcm", std::size_t{3} * 1024 * 1024 + 7},
      {"/Lumora/Sci_02/q01.lcm", 20000},
      {"/Lumora/Sci_02/q02.lcm", 150000},
  };
  std::vector<TreeFile> files;
  unsigned seed = 1;
  for (const auto& e : entries) files.push_back({e.path, sampleBytes(e.size, seed++)});
  return files;
}

void writeText(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  // Flushing here brings out a failed open or a full disk, which the destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

std::string readText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeTree(const std::filesystem::path& root, const std::vector<TreeFile>& files) {
  // The leading slash must go: joining an absolute path would replace root.
  for (const auto& f : files) writeText(root / f.urlPath.substr(1), f.bytes);
}

std::string nestedFolders(int n) {
  std::string path;
  // For n = 3 this gives "d1/d2/d3"; for 0, an empty string.
  for (int i = 1; i <= n; ++i) path += (i > 1 ? "/d" : "d") + std::to_string(i);
  return path;
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  return names;
}

int freeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose; getsockname then reads the choice back into addr.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(fd);
    throw std::runtime_error("no free port");
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

}  // namespace lumora::serve_test
