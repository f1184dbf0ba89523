#include "lumora-serve/server_tls.h"

#include <memory>

#include <openssl/err.h>
#include <openssl/pem.h>

namespace lumora::serve {
namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

std::string sslError(const std::string& what) {
  char text[256] = "no OpenSSL error";
  if (unsigned long e = ERR_peek_last_error()) ERR_error_string_n(e, text, sizeof text);
  ERR_clear_error();
  return what + " (" + text + ")";
}

// An encrypted key fails at once instead of asking for a pass phrase on the terminal.
int noPassphrase(char*, int, int, void*) { return 0; }

std::unique_ptr<BIO, BioFree> memoryBio(const std::string& pem) {
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

}  // namespace

std::string useServerIdentity(SSL_CTX& ctx, const std::string& certificateChainPem, const std::string& privateKeyPem) {
  ERR_clear_error();
  if (SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION) != 1) return sslError("cannot require TLS 1.2");
  // TLS 1.2 only with forward-secret AEAD suites (no CBC); every TLS 1.3 suite is AEAD.
  if (SSL_CTX_set_cipher_list(&ctx, TlsTwelveSuites) != 1) return sslError("cannot choose the TLS 1.2 suites");
  SSL_CTX_set_options(&ctx, SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // Writes are retried from wherever the reply's buffer then is.
  SSL_CTX_set_mode(&ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);

  auto certs = memoryBio(certificateChainPem);
  std::unique_ptr<X509, CertFree> leaf(certs ? PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!leaf) return sslError("no PEM certificate");
  if (SSL_CTX_use_certificate(&ctx, leaf.get()) != 1) return sslError("the certificate is not usable");
  // The rest of the chain; the end of the text ends the loop.
  while (std::unique_ptr<X509, CertFree> extra{PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr)}) {
    if (SSL_CTX_add1_chain_cert(&ctx, extra.get()) != 1) return sslError("a chain certificate is not usable");
  }
  ERR_clear_error();  // the end-of-text error of the loop above

  auto keyBio = memoryBio(privateKeyPem);
  std::unique_ptr<EVP_PKEY, KeyFree> key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, noPassphrase, nullptr)
                                                : nullptr);
  if (!key) return sslError("no PEM private key (an encrypted key is not supported)");
  if (SSL_CTX_use_PrivateKey(&ctx, key.get()) != 1) return sslError("the private key does not match the certificate, or is not usable");
  if (SSL_CTX_check_private_key(&ctx) != 1) return sslError("the private key does not match the certificate");
  return {};
}

}  // namespace lumora::serve
