#pragma once
// The expected SHA-256 and length of every content file of every pool,
// shipped with the app. A content file on the device counts only when its
// bytes match; a download of it may not grow beyond that length.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/atomic_file.h"

namespace lumora {

class Runtime;

struct ExpectedFile {
  std::string sha256;  // 64 lowercase hex digits
  std::uint64_t length = 0;
};

class DigestManifest {
 public:
  // The only version read: one without lengths cannot bound a download.
  static constexpr int Version = 2;

  // Reads the file named by the runtime's "ManifestFile" setting. A missing,
  // damaged or old manifest, or anything there but a regular file, leaves it
  // empty (every content file then counts as missing) and says so in one
  // diagnostic line.
  explicit DigestManifest(Runtime& rt);
  DigestManifest() = default;

  // The manifest of the current runtime, read on first use.
  static const DigestManifest& current();

  // Parses a manifest document; nullopt (with the reason) when it is not one.
  static std::optional<DigestManifest> parse(const std::string& text, std::string& why);
  std::string encode() const;

  // Keyed by deviceFolder ("Math/Term01") and file name with extension ("Q1.lcm").
  std::optional<ExpectedFile> expected(const std::string& deviceFolder, const std::string& fileName) const;
  // Records the digest and length of these bytes as the expected ones.
  void set(const std::string& deviceFolder, const std::string& fileName, const Bytes& bytes);
  // True when the bytes have the expected length and digest of that file.
  bool matches(const std::string& deviceFolder, const std::string& fileName, const Bytes& bytes) const;
  std::size_t size() const { return files_.size(); }

 private:
  std::map<std::string, ExpectedFile> files_;  // "Math/Term01/Q1.lcm" -> digest and length
};

}  // namespace lumora
