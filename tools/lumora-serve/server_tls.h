#pragma once
// The TLS side of the content server: its certificate chain and key.
#include <string>

#include <openssl/ssl.h>

namespace lumora::serve {

// Puts a PEM certificate chain (the server certificate first, then any
// intermediates) and its PEM private key into ctx, and sets TLS 1.2 as the
// lowest version. Returns an error text, empty on success.
std::string useServerIdentity(SSL_CTX& ctx, const std::string& certificateChainPem, const std::string& privateKeyPem);

}  // namespace lumora::serve
