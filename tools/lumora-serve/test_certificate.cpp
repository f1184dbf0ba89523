/*
 * Builds X.509 certificates in memory with OpenSSL and returns them as PEM text. Both makeTestCa
 * and issueServerCertificate take a new key, let newCertificate fill in the common fields, then
 * set the issuer, add extensions and sign last. makeTestCertificates chains the two, passing the
 * CA on as PEM, which is parsed again for signing. OpenSSL failures end in fail, which throws,
 * while the smart pointers release what was made so far.
 */
#include "lumora-serve/test_certificate.h"

#include <memory>
#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace lumora::serve {
namespace {

// The free function is part of the type, so these pointers store no function pointer, and
// unique_ptr skips the call when it holds null.
template <auto Free>
struct Deleter {
  template <class T>
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
using NamePtr = std::unique_ptr<X509_NAME, Deleter<X509_NAME_free>>;
using BigNumPtr = std::unique_ptr<BIGNUM, Deleter<BN_free>>;
using ExtensionPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;

// Takes the oldest queued error, usually the nearest to the cause, and drops the rest so that they
// cannot turn up in a later message.
[[noreturn]] void fail(const std::string& what) {
  char text[256] = "no OpenSSL error";
  if (unsigned long e = ERR_get_error()) ERR_error_string_n(e, text, sizeof text);
  ERR_clear_error();
  throw std::runtime_error("certificate: " + what + ": " + text);
}

// Hands the pointer back, so that an allocation can be checked and given to its owner in one
// expression.
template <class T>
T* check(T* p, const char* what) {
  if (!p) fail(what);
  return p;
}

// Accepts exactly 1 as success. Calls that return a pointer are turned into 1 or 0 first, and
// X509_sign, which returns the signature's size, is tested separately.
void check(int ok, const char* what) {
  if (ok != 1) fail(what);
}

KeyPtr newKey() {
  return KeyPtr(check(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"), "generating a P-256 key"));
}

// A version 3 certificate for key under commonName, valid from an hour ago
// (clocks that differ a little) for validDays; issuer, extensions and
// signature are the caller's.
CertPtr newCertificate(EVP_PKEY* key, const std::string& commonName, int validDays) {
  CertPtr cert(check(X509_new(), "X509_new"));
  check(X509_set_version(cert.get(), X509_VERSION_3), "setting the version");

  // A random positive 127-bit serial, so that no two certificates made here share one.
  BigNumPtr serial(check(BN_new(), "BN_new"));
  // With 127 bits the top bit of the 16th byte stays clear, so the serial needs no extra sign byte
  // in DER and fits in 16 bytes.
  check(BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY), "a random serial");
  check(BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) ? 1 : 0, "setting the serial");

  check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ? 1 : 0, "setting notBefore");
  // The null time means now: 30 gives an end 30 days from this call, not from notBefore, which
  // lies an hour earlier.
  check(X509_time_adj_ex(X509_getm_notAfter(cert.get()), validDays, 0, nullptr) ? 1 : 0, "setting notAfter");

  NamePtr name(check(X509_NAME_new(), "X509_NAME_new"));
  check(X509_NAME_add_entry_by_txt(name.get(), "CN", MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0),
        "setting the common name");
  // The subject is stored as a copy, so name still frees its own object.
  check(X509_set_subject_name(cert.get(), name.get()), "setting the subject");
  check(X509_set_pubkey(cert.get(), key), "setting the public key");
  return cert;
}

// The context lets computed values find their source: "hash" is taken from the public key of cert,
// and "keyid:always" from the subject key identifier of issuer. The public key must therefore be
// set, and the issuer must already carry its identifier, before those are added.
void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  ExtensionPtr ext(X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value.c_str()));
  if (!ext) fail(std::string("extension ") + OBJ_nid2sn(nid) + "=" + value);
  // The certificate gets a copy at the end of its list (-1), and ext frees the original.
  check(X509_add_ext(cert, ext.get(), -1), "adding an extension");
}

// The data pointer belongs to the BIO, so the text is copied out before the BIO goes.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(n));
}

PemIdentity toPem(X509* cert, EVP_PKEY* key) {
  PemIdentity out;
  BioPtr certBio(check(BIO_new(BIO_s_mem()), "BIO_new"));
  check(PEM_write_bio_X509(certBio.get(), cert), "writing the certificate");
  out.certificatePem = bioText(certBio.get());
  BioPtr keyBio(check(BIO_new(BIO_s_mem()), "BIO_new"));
  // The null cipher writes the key unencrypted, which lets it be read back without a pass phrase.
  check(PEM_write_bio_PrivateKey(keyBio.get(), key, nullptr, nullptr, 0, nullptr, nullptr), "writing the key");
  out.privateKeyPem = bioText(keyBio.get());
  return out;
}

BioPtr readBio(const std::string& pem) {
  return BioPtr(check(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), "BIO_new_mem_buf"));
}

}  // namespace

std::vector<std::string> loopbackSubjectAltNames() { return {"IP:127.0.0.1", "DNS:localhost"}; }

PemIdentity makeTestCa(const std::string& commonName, int validDays) {
  KeyPtr key = newKey();
  CertPtr cert = newCertificate(key.get(), commonName, validDays);
  // Issuer and subject being the same name, with the signature made by its own key, is what makes
  // this certificate self-signed.
  check(X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())), "setting the issuer");
  // A path length of 0 lets this CA sign server certificates but no further CA below it.
  addExtension(cert.get(), cert.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
  addExtension(cert.get(), cert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  // Must come before the authority key identifier: here the issuer is the certificate itself, and
  // that extension copies the identifier added by this line.
  addExtension(cert.get(), cert.get(), NID_subject_key_identifier, "hash");
  addExtension(cert.get(), cert.get(), NID_authority_key_identifier, "keyid:always");
  // Signing comes last because the signature covers the fields and extensions above; a change
  // after it would make the certificate invalid.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) fail("signing the CA certificate");
  return toPem(cert.get(), key.get());
}

PemIdentity issueServerCertificate(const PemIdentity& ca, const std::vector<std::string>& subjectAltNames,
                                   int validDays) {
  if (subjectAltNames.empty()) throw std::invalid_argument("certificate: a server certificate needs a name");
  BioPtr caCertBio = readBio(ca.certificatePem);
  CertPtr caCert(check(PEM_read_bio_X509(caCertBio.get(), nullptr, nullptr, nullptr), "reading the CA certificate"));
  BioPtr caKeyBio = readBio(ca.privateKeyPem);
  KeyPtr caKey(check(PEM_read_bio_PrivateKey(caKeyBio.get(), nullptr, nullptr, nullptr), "reading the CA key"));

  std::string altNames;
  for (const auto& n : subjectAltNames) altNames += (altNames.empty() ? "" : ",") + n;
  // The first name, without its "IP:" or "DNS:" tag, as the common name.
  const std::string& first = subjectAltNames.front();
  std::string commonName = first.substr(first.find(':') == std::string::npos ? 0 : first.find(':') + 1);

  KeyPtr key = newKey();
  CertPtr cert = newCertificate(key.get(), commonName, validDays);
  check(X509_set_issuer_name(cert.get(), X509_get_subject_name(caCert.get())), "setting the issuer");
  addExtension(cert.get(), caCert.get(), NID_basic_constraints, "critical,CA:FALSE");
  addExtension(cert.get(), caCert.get(), NID_key_usage, "critical,digitalSignature");
  addExtension(cert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
  addExtension(cert.get(), caCert.get(), NID_subject_key_identifier, "hash");
  addExtension(cert.get(), caCert.get(), NID_authority_key_identifier, "keyid:always");
  addExtension(cert.get(), caCert.get(), NID_subject_alt_name, altNames);
  if (X509_sign(cert.get(), caKey.get(), EVP_sha256()) <= 0) fail("signing the server certificate");
  return toPem(cert.get(), key.get());
}

TestCertificates makeTestCertificates(const std::vector<std::string>& subjectAltNames) {
  TestCertificates out;
  out.ca = makeTestCa();
  out.server = issueServerCertificate(out.ca, subjectAltNames);
  return out;
}

}  // namespace lumora::serve
