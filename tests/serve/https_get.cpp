/*
 * Fetches one path over a TLS connection of its own and copies out the reply.
 */
#include "https_get.h"

#include <httplib.h>

namespace lumora::serve_test {

Fetched getUnverified(int port, const std::string& path) {
  httplib::SSLClient c("127.0.0.1", port);
  c.enable_server_certificate_verification(false);
  c.set_connection_timeout(10);
  c.set_read_timeout(10);
  auto res = c.Get(path);
  // A failed request, unlike an HTTP error status, keeps Fetched's defaults.
  if (!res) return {};
  return {res->status, res->body};
}

}  // namespace lumora::serve_test
