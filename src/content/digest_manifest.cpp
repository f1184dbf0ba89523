#include "content/digest_manifest.h"

#include <nlohmann/json.hpp>

#include "platform/digest.h"
#include "platform/runtime.h"

namespace lumora {
namespace {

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
  auto bytes = readFileWhole(file, 8u << 20);
  if (!bytes) {
    rt.diag("digest manifest: cannot read " + file + "; every content file counts as missing");
    return;
  }
  std::string why;
  auto parsed = parse(std::string(bytes->begin(), bytes->end()), why);
  if (!parsed) {
    rt.diag("digest manifest: " + file + " is damaged (" + why + "); every content file counts as missing");
    return;
  }
  *this = std::move(*parsed);
}

const DigestManifest& DigestManifest::current() { return Runtime::current().extension<DigestManifest>(); }

std::optional<DigestManifest> DigestManifest::parse(const std::string& text, std::string& why) {
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    why = "not a JSON object";
    return std::nullopt;
  }
  if (!j.contains("version") || j["version"] != 1) {
    why = "unknown version";
    return std::nullopt;
  }
  if (!j.contains("files") || !j["files"].is_object()) {
    why = "no files";
    return std::nullopt;
  }
  DigestManifest m;
  for (const auto& [key, value] : j["files"].items()) {
    if (!value.is_string() || !isHexDigest(value.get<std::string>())) {
      why = "bad digest for " + key;
      return std::nullopt;
    }
    m.digests_[key] = value.get<std::string>();
  }
  return m;
}

std::string DigestManifest::encode() const {
  nlohmann::json files = nlohmann::json::object();
  for (const auto& [k, v] : digests_) files[k] = v;
  nlohmann::json j{{"version", 1}, {"files", files}};
  return j.dump(1) + "\n";
}

std::optional<std::string> DigestManifest::expected(const std::string& deviceFolder,
                                                    const std::string& fileName) const {
  auto it = digests_.find(deviceFolder + "/" + fileName);
  if (it == digests_.end()) return std::nullopt;
  return it->second;
}

void DigestManifest::set(const std::string& deviceFolder, const std::string& fileName, std::string sha256) {
  digests_[deviceFolder + "/" + fileName] = std::move(sha256);
}

bool DigestManifest::matches(const std::string& deviceFolder, const std::string& fileName,
                             const Bytes& bytes) const {
  auto e = expected(deviceFolder, fileName);
  return e && *e == sha256Hex(bytes);
}

}  // namespace lumora
