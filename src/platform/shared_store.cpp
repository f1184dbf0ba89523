/*
 * Keeps each store as a map in memory that is read from its JSON file once, on construction, and
 * written back only by flush(). Changes made with set() and remove() therefore last beyond the
 * process only after a flush, while clear() deletes the file at once. StoreRegistry hands out one
 * shared object per name and path pair and holds on to it, so a store stays loaded for as long as
 * the registry lives.
 */
#include "platform/shared_store.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "platform/atomic_file.h"

namespace lumora {
namespace {

// Keeps store names and paths from reaching outside the storage folder.
std::string encodePart(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, because a negative char would be invalid for isalnum and would give a negative index
  // into hex. Dots and slashes are escaped too: "a/b" becomes "a%2Fb" and ".." becomes "%2E%2E".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '_' || c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  // A lone "%" cannot clash with another name, as an escaped character always has two digits after
  // its percent sign.
  return out.empty() ? "%" : out;
}

}  // namespace

std::string encodeStore(const std::map<std::string, StoreValue>& data) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& entry : data) std::visit([&](const auto& x) { j[entry.first] = x; }, entry.second);
  return j.dump(1);
}

std::optional<std::map<std::string, StoreValue>> decodeStore(const std::string& text) {
  // With exceptions turned off, bad JSON comes back as a discarded value, which the next line
  // turns into nullopt.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return std::nullopt;
  std::map<std::string, StoreValue> out;
  for (const auto& [k, v] : j.items()) {
    if (v.is_number_integer()) out[k] = v.get<std::int64_t>();
    else if (v.is_number_float()) out[k] = v.get<double>();
    else if (v.is_string()) out[k] = v.get<std::string>();
    else return std::nullopt;
  }
  return out;
}

SharedStore::SharedStore(std::string name, std::filesystem::path file,
                         std::function<void(const std::string&)> diag)
    : name_(std::move(name)), file_(std::move(file)), diag_(std::move(diag)) {
  loadFile();
}

void SharedStore::loadFile() {
  std::error_code ec;
  // Whatever stands at the name counts, a link to nothing or a FIFO included:
  // only a regular file can be read (without blocking), anything else is set aside.
  if (!std::filesystem::exists(std::filesystem::symlink_status(file_, ec))) return;
  std::string why = "not a store file";
  auto bytes = readFileWhole(file_, 16u << 20, &why);
  std::optional<std::map<std::string, StoreValue>> decoded;
  if (bytes) decoded = decodeStore(std::string(bytes->begin(), bytes->end()));
  if (decoded) {
    data_ = std::move(*decoded);
    return;
  }
  auto aside = file_;
  aside += ".damaged";
  std::filesystem::rename(file_, aside, ec);
  diag_("store '" + name_ + "': damaged file (" + why + ") kept as " + aside.string() + "; starting empty");
}

std::optional<StoreValue> SharedStore::get(const std::string& key) const {
  auto it = data_.find(key);
  if (it == data_.end()) return std::nullopt;
  return it->second;
}

std::int64_t SharedStore::getInt(const std::string& key, std::int64_t fallback) const {
  auto v = get(key);
  if (!v) return fallback;
  if (auto* i = std::get_if<std::int64_t>(&*v)) return *i;
  if (auto* d = std::get_if<double>(&*v)) {
    // Only reals that fit: converting one beyond the range is undefined.
    if (!std::isfinite(*d) || *d <= -9.2e18 || *d >= 9.2e18) return fallback;
    // The cast cuts toward zero: 2.7 gives 2 and -2.7 gives -2.
    return static_cast<std::int64_t>(*d);
  }
  try {
    std::size_t used = 0;
    const auto& s = std::get<std::string>(*v);
    auto n = std::stoll(s, &used);
    // The whole text must be used up: "12" gives 12, but "12abc" stops after two characters and
    // gives the fallback. Empty or out-of-range text makes stoll throw, which ends in the fallback
    // as well.
    return used == s.size() ? n : fallback;
  } catch (...) {
    return fallback;
  }
}

void SharedStore::set(const std::string& key, StoreValue value) { data_[key] = std::move(value); }

void SharedStore::remove(const std::string& key) { data_.erase(key); }

void SharedStore::clear() {
  data_.clear();
  std::error_code ec;
  std::filesystem::remove(file_, ec);
}

bool SharedStore::flush() {
  auto text = encodeStore(data_);
  auto err = writeFileAtomic(file_, Bytes(text.begin(), text.end()));
  if (!err.empty()) {
    diag_("store '" + name_ + "': flush failed: " + err);
    return false;
  }
  return true;
}

std::shared_ptr<SharedStore> StoreRegistry::open(const std::string& name, const std::string& path) {
  auto key = std::make_pair(name, path);
  auto it = stores_.find(key);
  if (it != stores_.end()) return it->second;
  // With the default path "/", a store named "save" is kept in stores/%2F/save.json under the
  // storage folder.
  auto file = folder_ / "stores" / encodePart(path) / (encodePart(name) + ".json");
  auto store = std::make_shared<SharedStore>(name, file, diag_);
  stores_[key] = store;
  return store;
}

// Finds only stores already opened through this registry; it neither creates one nor looks on
// disk.
std::shared_ptr<SharedStore> StoreRegistry::find(const std::string& name, const std::string& path) const {
  auto it = stores_.find({name, path});
  return it == stores_.end() ? nullptr : it->second;
}

}  // namespace lumora
