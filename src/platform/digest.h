#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace lumora {

// SHA-256 of the bytes, as 64 lowercase hex digits.
std::string sha256Hex(const std::uint8_t* data, std::size_t size);
inline std::string sha256Hex(const std::vector<std::uint8_t>& bytes) { return sha256Hex(bytes.data(), bytes.size()); }

}  // namespace lumora
