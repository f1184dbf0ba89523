#pragma once
// The expected SHA-256 of every content file of every pool, shipped with the
// app. A content file on the device counts only when its bytes match.
#include <map>
#include <optional>
#include <string>

#include "platform/atomic_file.h"

namespace lumora {

class Runtime;

class DigestManifest {
 public:
  // Reads the file named by the runtime's "ManifestFile" setting. A missing or
  // damaged manifest leaves it empty (every content file then counts as
  // missing) and says so in one diagnostic line.
  explicit DigestManifest(Runtime& rt);
  DigestManifest() = default;

  // The manifest of the current runtime, read on first use.
  static const DigestManifest& current();

  // Parses a manifest document; nullopt (with the reason) when it is not one.
  static std::optional<DigestManifest> parse(const std::string& text, std::string& why);
  std::string encode() const;

  // Keyed by deviceFolder ("Math/Term01") and file name with extension ("Q1.lcm").
  std::optional<std::string> expected(const std::string& deviceFolder, const std::string& fileName) const;
  void set(const std::string& deviceFolder, const std::string& fileName, std::string sha256);
  // True when the bytes match the expected digest of that file.
  bool matches(const std::string& deviceFolder, const std::string& fileName, const Bytes& bytes) const;
  std::size_t size() const { return digests_.size(); }

 private:
  std::map<std::string, std::string> digests_;  // "Math/Term01/Q1.lcm" -> hex
};

}  // namespace lumora
