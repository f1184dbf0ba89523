/*
 * Tries a certificate chain and key on a throwaway server SSL_CTX, which is freed on return. The
 * leaf goes in first, then the rest of the chain, then the key, since the key is compared with the
 * certificate already loaded. The first step that fails ends the check with its own text plus
 * OpenSSL's reason.
 */
#include "lumora-serve/server_identity.h"

#include <memory>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace lumora::serve {
namespace {

struct BioFree {
  void operator()(BIO* b) const { BIO_free_all(b); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
struct CtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

// Reports the newest entry of OpenSSL's error queue, then empties the queue so that nothing stale
// shows up in a later message.
std::string sslError(const std::string& what) {
  char text[256] = "no OpenSSL error";
  if (unsigned long e = ERR_peek_last_error()) ERR_error_string_n(e, text, sizeof text);
  ERR_clear_error();
  return what + " (" + text + ")";
}

// An encrypted key fails at once instead of asking for a pass phrase on the terminal.
int noPassphrase(char*, int, int, void*) { return 0; }

// The BIO reads the string's bytes in place, so pem must outlive it.
std::unique_ptr<BIO, BioFree> memoryBio(const std::string& pem) {
  return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
}

}  // namespace

std::string checkServerIdentity(const std::string& certificateChainPem, const std::string& privateKeyPem) {
  ERR_clear_error();
  std::unique_ptr<SSL_CTX, CtxFree> ctx(SSL_CTX_new(TLS_server_method()));
  if (!ctx) return sslError("no TLS context");

  auto certs = memoryBio(certificateChainPem);
  std::unique_ptr<X509, CertFree> leaf(certs ? PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!leaf) return sslError("no PEM certificate");
  // The context takes a reference of its own, so leaf still frees its one.
  if (SSL_CTX_use_certificate(ctx.get(), leaf.get()) != 1) return sslError("the certificate is not usable");
  // The rest of the chain; the end of the text ends the loop.
  while (std::unique_ptr<X509, CertFree> extra{PEM_read_bio_X509(certs.get(), nullptr, nullptr, nullptr)}) {
    // The add1 form also takes its own reference; extra can therefore be freed at the end of each
    // round.
    if (SSL_CTX_add1_chain_cert(ctx.get(), extra.get()) != 1) return sslError("a chain certificate is not usable");
  }
  ERR_clear_error();  // the end-of-text error of the loop above

  auto keyBio = memoryBio(privateKeyPem);
  std::unique_ptr<EVP_PKEY, KeyFree> key(keyBio ? PEM_read_bio_PrivateKey(keyBio.get(), nullptr, noPassphrase, nullptr)
                                                : nullptr);
  if (!key) return sslError("no PEM private key (an encrypted key is not supported)");
  if (SSL_CTX_use_PrivateKey(ctx.get(), key.get()) != 1)
    return sslError("the private key does not match the certificate, or is not usable");
  if (SSL_CTX_check_private_key(ctx.get()) != 1) return sslError("the private key does not match the certificate");
  return {};
}

}  // namespace lumora::serve
