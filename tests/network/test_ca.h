#pragma once
// Certificates made at run time for the loopback test servers: a self-signed
// CA and server certificates it signs (EC P-256, valid for a day).
#include <filesystem>
#include <memory>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace lumora::testing {

struct KeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
  void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

struct Identity {
  KeyPtr key;
  CertPtr cert;
};

class TestCa {
 public:
  explicit TestCa(const std::string& commonName);
  // A server certificate for the given subjectAltName ("IP:127.0.0.1", "DNS:x").
  Identity issue(const std::string& subjectAltName) const;
  // Writes the CA certificate as PEM; returns the path.
  std::filesystem::path writePem(const std::filesystem::path& file) const;

 private:
  Identity self_;
};

}  // namespace lumora::testing
