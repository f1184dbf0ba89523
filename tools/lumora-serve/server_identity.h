#pragma once
// Checks a certificate and key given to the content server before nginx is
// asked to serve with them, so that a wrong pair is reported in our words.
#include <string>

namespace lumora::serve {

// A PEM certificate chain (the server certificate first, then any
// intermediates) and its PEM private key, unencrypted. Returns an error text,
// empty when nginx can serve with the pair.
std::string checkServerIdentity(const std::string& certificateChainPem, const std::string& privateKeyPem);

}  // namespace lumora::serve
