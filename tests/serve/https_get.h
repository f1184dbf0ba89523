#pragma once
// A GET over HTTPS to a loopback port that does not check the certificate,
// for tests that look only at what a server serves.
#include <string>

namespace lumora::serve_test {

struct Fetched {
  int status = -1;  // -1: no answer
  std::string body;
};

// GET https://127.0.0.1:port/path, waiting up to 10 s to connect and to read.
Fetched getUnverified(int port, const std::string& path);

}  // namespace lumora::serve_test
