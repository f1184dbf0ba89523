#pragma once
// Images inside a content document: PNG files carried as base64 text.
#include <optional>
#include <string>
#include <string_view>

#include "platform/atomic_file.h"

namespace lumora::content {

// Strict base64 (RFC 4648 alphabet, padded, no whitespace); nullopt for
// anything else or when the decoded size would pass maxBytes.
std::optional<Bytes> decodeBase64(std::string_view text, std::size_t maxBytes);
std::string encodeBase64(const Bytes& bytes);

struct PngInfo {
  std::uint32_t width = 0, height = 0;
};

// Checks the PNG signature, a well-formed IHDR first and IEND last; the
// pixels themselves are left to the renderer. Empty why on success.
std::optional<PngInfo> checkPngHeader(const Bytes& png, std::string& why);

}  // namespace lumora::content
