#pragma once
// The TLS side of the content server: its certificate chain and key.
#include <string>

#include <openssl/ssl.h>

namespace lumora::serve {

// The TLS 1.2 suites offered: ECDHE with AES-GCM or ChaCha20-Poly1305.
inline constexpr const char* TlsTwelveSuites = "ECDHE+AESGCM:ECDHE+CHACHA20";

// Puts a PEM certificate chain (the server certificate first, then any
// intermediates) and its PEM private key into ctx, and allows TLS 1.3 and
// TLS 1.2 with AEAD suites only. Returns an error text, empty on success.
std::string useServerIdentity(SSL_CTX& ctx, const std::string& certificateChainPem, const std::string& privateKeyPem);

}  // namespace lumora::serve
