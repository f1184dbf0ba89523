/*
 * Makes P-256 keys and X.509 certificates in memory through OpenSSL. makeCert builds and signs
 * both kinds: the TestCa constructor passes no issuer and its own key, which gives a self-signed
 * root, and issue() passes that root to sign a server certificate with a fresh key. A failed step
 * throws through check().
 */
#include "test_ca.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace lumora::testing {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("OpenSSL: ") + what);
}

KeyPtr makeKey() {
  KeyPtr key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  check(key != nullptr, "key generation");
  return key;
}

void addExtension(X509* cert, X509V3_CTX& ctx, int nid, const std::string& value) {
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  check(X509_add_ext(cert, ext, -1) == 1, "add extension");
  // X509_add_ext put a copy into the certificate, so this one is still ours to free.
  X509_EXTENSION_free(ext);
}

// Signs with issuerKey; a null issuer makes the certificate self-signed.
CertPtr makeCert(const std::string& commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey, bool isCa,
                 const std::string& subjectAltName) {
  // Shared by every CA in the process, so certificates under equal issuer names still differ in
  // serial.
  static std::atomic<long> serial{1};
  CertPtr cert(X509_new());
  check(cert != nullptr, "certificate");
  X509* c = cert.get();
  // The field counts from zero: 2 means v3, the version that allows extensions.
  check(X509_set_version(c, 2) == 1, "version");
  check(ASN1_INTEGER_set(X509_get_serialNumber(c), serial++) == 1, "serial");
  check(X509_gmtime_adj(X509_getm_notBefore(c), -3600) != nullptr, "not before");
  check(X509_gmtime_adj(X509_getm_notAfter(c), 24L * 3600) != nullptr, "not after");
  check(X509_set_pubkey(c, key) == 1, "public key");
  X509_NAME* name = X509_get_subject_name(c);
  check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                   -1, -1, 0) == 1,
        "common name");
  check(X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name) == 1, "issuer");

  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // "hash" below digests c's public key, and "keyid:always" takes the issuer's key identifier. A
  // self-signed c is its own issuer, so its subject identifier is added before the authority one.
  X509V3_set_ctx(&ctx, issuer ? issuer : c, c, nullptr, nullptr, 0);
  addExtension(c, ctx, NID_basic_constraints, isCa ? "critical,CA:TRUE" : "critical,CA:FALSE");
  addExtension(c, ctx, NID_key_usage, isCa ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature");
  addExtension(c, ctx, NID_subject_key_identifier, "hash");
  addExtension(c, ctx, NID_authority_key_identifier, "keyid:always");
  if (!isCa) {
    addExtension(c, ctx, NID_ext_key_usage, "serverAuth");
    addExtension(c, ctx, NID_subject_alt_name, subjectAltName);
  }
  // Comes last because the signature covers everything set above; X509_sign returns the
  // signature's size, hence > 0.
  check(X509_sign(c, issuerKey, EVP_sha256()) > 0, "signing");
  return cert;
}

}  // namespace

TestCa::TestCa(const std::string& commonName) {
  self_.key = makeKey();
  self_.cert = makeCert(commonName, self_.key.get(), nullptr, self_.key.get(), true, "");
}

Identity TestCa::issue(const std::string& subjectAltName) const {
  Identity id;
  id.key = makeKey();
  id.cert = makeCert("lumora test server", id.key.get(), self_.cert.get(), self_.key.get(), false, subjectAltName);
  return id;
}

std::filesystem::path TestCa::writePem(const std::filesystem::path& file) const {
  std::FILE* f = std::fopen(file.c_str(), "wb");
  check(f != nullptr, "open PEM file");
  bool ok = PEM_write_X509(f, self_.cert.get()) == 1;
  // fclose runs even after a failed write, and its result counts, since buffered bytes may fail
  // only there.
  ok = std::fclose(f) == 0 && ok;
  check(ok, "write PEM file");
  return file;
}

}  // namespace lumora::testing
