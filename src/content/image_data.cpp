/*
 * Converts between bytes and base64 text, and checks the outer structure of a PNG file without
 * decoding its pixels. The decoder tests padding, alphabet and size itself before OpenSSL sees the
 * text, then trims what padding adds to the output. The PNG check reads at fixed offsets, so its
 * size test has to come first.
 */
#include "content/image_data.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "content/content_limits.h"

namespace lumora::content {
namespace {

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// The caller must make sure that at + 3 is inside the buffer. Bytes are widened before the shift,
// since a promoted int could overflow into its sign bit at 24.
std::uint32_t bigEndian32(const Bytes& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) |
         std::uint32_t{b[at + 3]};
}

// Bit depths allowed per PNG colour type.
bool validDepth(int colourType, int depth) {
  switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

constexpr std::array<std::uint8_t, 8> Signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// IEND carries no data, so its length, type and CRC are constant and can be compared as one block.
constexpr std::array<std::uint8_t, 12> IendChunk{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

}  // namespace

std::optional<Bytes> decodeBase64(std::string_view text, std::size_t maxBytes) {
  if (text.empty()) return Bytes{};
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // Reading the second last character is in bounds: the text has at least four characters here.
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  // '=' is outside the alphabet, so padding anywhere but at the end fails here, as in "ab=c".
  for (std::size_t i = 0; i < text.size() - padding; ++i)
    if (!isBase64Char(text[i])) return std::nullopt;
  // For "TWE=" this is 4 / 4 * 3 - 1 = 2 bytes.
  std::size_t decoded = text.size() / 4 * 3 - padding;
  if (decoded > maxBytes || text.size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
  // EVP_DecodeBlock writes whole groups of three and counts padding as zero bytes, so the buffer
  // needs the untrimmed size until the resize below.
  Bytes out(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0 || static_cast<std::size_t>(n) != out.size()) return std::nullopt;
  out.resize(decoded);
  return out;
}

std::string encodeBase64(const Bytes& bytes) {
  if (bytes.empty()) return {};
  // Four characters per started group of three, plus one for the NUL that EVP_EncodeBlock appends:
  // 2 bytes need 5, and the resize leaves 4.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(), static_cast<int>(bytes.size()));
  out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return out;
}

std::optional<PngInfo> checkPngHeader(const Bytes& png, std::string& why) {
  // Signature, IHDR (length, type, 13 bytes of data, CRC), and at least IEND.
  constexpr std::size_t IhdrEnd = 8 + 8 + 13 + 4;
  // The minimum is 33 + 12 = 45 bytes, which covers the fixed offsets below (up to 28) and the
  // step back from the end.
  if (png.size() < IhdrEnd + IendChunk.size()) {
    why = "too short for a PNG file";
    return std::nullopt;
  }
  if (!std::equal(Signature.begin(), Signature.end(), png.begin())) {
    why = "not a PNG file";
    return std::nullopt;
  }
  if (bigEndian32(png, 8) != 13 || png[12] != 'I' || png[13] != 'H' || png[14] != 'D' || png[15] != 'R') {
    why = "PNG file without its IHDR header";
    return std::nullopt;
  }
  PngInfo info{bigEndian32(png, 16), bigEndian32(png, 20)};
  if (info.width == 0 || info.height == 0 || info.width > limits::MaxImageSide || info.height > limits::MaxImageSide) {
    why = "PNG size " + std::to_string(info.width) + "x" + std::to_string(info.height) + " is outside 1.." +
          std::to_string(limits::MaxImageSide);
    return std::nullopt;
  }
  int depth = png[24], colourType = png[25];
  // Bytes 26 and 27 are the compression and filter methods, where PNG defines only 0; byte 28 is
  // interlacing, 0 or 1.
  if (!validDepth(colourType, depth) || png[26] != 0 || png[27] != 0 || png[28] > 1) {
    why = "PNG header with an invalid pixel format";
    return std::nullopt;
  }
  // The block must be the very last bytes, so data appended after IEND is refused as well.
  if (!std::equal(IendChunk.begin(), IendChunk.end(), png.end() - IendChunk.size())) {
    why = "PNG file cut short (no IEND at its end)";
    return std::nullopt;
  }
  return info;
}

}  // namespace lumora::content
