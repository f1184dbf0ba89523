/*
 * Loads a JSON table of SHA-256 digests and lengths into a map and tells whether given bytes are
 * the expected ones. The constructor parses into a separate object and takes it over only on
 * success, so a failure leaves the map empty and nothing matches. Lookup, recording and matching
 * share one key, the folder, a slash and the file name, which must be spelled as in the JSON.
 */
#include "content/digest_manifest.h"

#include <nlohmann/json.hpp>

#include "platform/digest.h"
#include "platform/runtime.h"

namespace lumora {
namespace {

constexpr std::uint64_t MaxManifestBytes = 8u << 20;

// Uppercase digits are refused because matches() compares digests as plain strings, so only one
// spelling can be accepted.
bool isHexDigest(const std::string& s) {
  if (s.size() != 64) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

}  // namespace

DigestManifest::DigestManifest(Runtime& rt) {
  auto file = rt.setting("ManifestFile");
  if (file.empty()) {
    rt.diag("digest manifest: no ManifestFile setting; every content file counts as missing");
    return;
  }
  std::string why;
  auto bytes = readFileWhole(file, MaxManifestBytes, &why);
  if (!bytes) {
    rt.diag("digest manifest: cannot read " + file + " (" + why + "); every content file counts as missing");
    return;
  }
  auto parsed = parse(std::string(bytes->begin(), bytes->end()), why);
  if (!parsed) {
    rt.diag("digest manifest: " + file + " is refused (" + why + "); every content file counts as missing");
    return;
  }
  *this = std::move(*parsed);
}

const DigestManifest& DigestManifest::current() { return Runtime::current().extension<DigestManifest>(); }

std::optional<DigestManifest> DigestManifest::parse(const std::string& text, std::string& why) {
  // The false argument turns parse exceptions off: bad JSON comes back as a discarded value, which
  // the next test catches.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  // Tested ahead of the general version check only to give a more helpful reason. contains() comes
  // first because operator[] on a non-const object would insert a null for a missing key.
  if (j.contains("version") && j["version"] == 1) {
    why = "version 1 has no file lengths; use the digests.json built with this app";
    return std::nullopt;
  }
  if (!j.contains("version") || j["version"] != Version) {
    why = "unknown version";
    return std::nullopt;
  }
  if (!j.contains("files") || !j["files"].is_object()) {
    why = "no files";
    return std::nullopt;
  }
  DigestManifest m;
  // One bad entry refuses the whole manifest; the entries gathered so far are dropped with the
  // local m.
  for (const auto& [key, value] : j["files"].items()) {
    if (!value.is_object() || !value.contains("sha256") || !value["sha256"].is_string() ||
        !isHexDigest(value["sha256"].get<std::string>())) {
      why = "bad digest for " + key;
      return std::nullopt;
    }
    // Refuses -1, 1.5 and "12", so the conversion to uint64 below cannot change the value; 0
    // passes.
    if (!value.contains("length") || !value["length"].is_number_unsigned()) {
      why = "bad length for " + key;
      return std::nullopt;
    }
    m.files_[key] = ExpectedFile{value["sha256"].get<std::string>(), value["length"].get<std::uint64_t>()};
  }
  return m;
}

std::string DigestManifest::encode() const {
  nlohmann::json files = nlohmann::json::object();
  for (const auto& [k, v] : files_) files[k] = {{"sha256", v.sha256}, {"length", v.length}};
  nlohmann::json j{{"version", Version}, {"files", files}};
  return j.dump(1) + "\n";
}

std::optional<ExpectedFile> DigestManifest::expected(const std::string& deviceFolder,
                                                     const std::string& fileName) const {
  auto it = files_.find(deviceFolder + "/" + fileName);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

void DigestManifest::set(const std::string& deviceFolder, const std::string& fileName, const Bytes& bytes) {
  files_[deviceFolder + "/" + fileName] = ExpectedFile{sha256Hex(bytes), bytes.size()};
}

bool DigestManifest::matches(const std::string& deviceFolder, const std::string& fileName,
                             const Bytes& bytes) const {
  auto e = expected(deviceFolder, fileName);
  // The cheap length test goes first, so bytes of the wrong size are never hashed. A file without
  // an entry gives false.
  return e && e->length == bytes.size() && e->sha256 == sha256Hex(bytes);
}

}  // namespace lumora
