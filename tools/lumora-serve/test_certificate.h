#pragma once
// Certificates made at run time for servers on loopback: a fresh self-signed
// CA and server certificates it signs (EC P-256). lumora-serve uses them when
// it is given no certificate; tests use them for servers of their own.
#include <string>
#include <vector>

namespace lumora::serve {

// A certificate and its private key, both PEM (the key unencrypted PKCS#8).
struct PemIdentity {
  std::string certificatePem;
  std::string privateKeyPem;
};

// The names a loopback server answers to.
std::vector<std::string> loopbackSubjectAltNames();  // "IP:127.0.0.1", "DNS:localhost"

// A self-signed CA certificate (CA:TRUE, keyCertSign) under the given name.
// Throws std::runtime_error when OpenSSL fails.
PemIdentity makeTestCa(const std::string& commonName = "Lumora local CA", int validDays = 30);

// A server certificate signed by ca for the given subjectAltName entries
// ("IP:127.0.0.1", "DNS:localhost"). Throws std::runtime_error when OpenSSL
// fails or ca does not parse.
PemIdentity issueServerCertificate(const PemIdentity& ca, const std::vector<std::string>& subjectAltNames,
                                   int validDays = 30);

struct TestCertificates {
  PemIdentity ca;
  PemIdentity server;  // signed by ca, for loopbackSubjectAltNames() unless told otherwise
};

TestCertificates makeTestCertificates(const std::vector<std::string>& subjectAltNames = loopbackSubjectAltNames());

}  // namespace lumora::serve
