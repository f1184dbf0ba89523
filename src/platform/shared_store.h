#pragma once
// Named, persisted key-value stores. Opening the same name and path anywhere
// gives the one live store, so every holder sees every write at once.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace lumora {

using StoreValue = std::variant<std::int64_t, double, std::string>;

class SharedStore {
 public:
  SharedStore(std::string name, std::filesystem::path file, std::function<void(const std::string&)> diag);

  const std::string& name() const { return name_; }
  std::optional<StoreValue> get(const std::string& key) const;
  // The value as a whole number; reals are truncated, texts that are not numbers give fallback.
  std::int64_t getInt(const std::string& key, std::int64_t fallback = 0) const;
  bool has(const std::string& key) const { return data_.count(key) != 0; }
  void set(const std::string& key, StoreValue value);
  void remove(const std::string& key);
  // Empties the store and removes its file.
  void clear();
  // Writes the store file durably and atomically; returns false (with a log line) on failure.
  bool flush();
  const std::map<std::string, StoreValue>& data() const { return data_; }
  const std::filesystem::path& file() const { return file_; }

 private:
  void loadFile();

  std::string name_;
  std::filesystem::path file_;
  std::function<void(const std::string&)> diag_;
  std::map<std::string, StoreValue> data_;
};

class StoreRegistry {
 public:
  StoreRegistry(std::filesystem::path storageFolder, std::function<void(const std::string&)> diag)
      : folder_(std::move(storageFolder)), diag_(std::move(diag)) {}
  std::shared_ptr<SharedStore> open(const std::string& name, const std::string& path = "/");
  std::shared_ptr<SharedStore> find(const std::string& name, const std::string& path = "/") const;

 private:
  std::filesystem::path folder_;
  std::function<void(const std::string&)> diag_;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<SharedStore>> stores_;
};

// The store's file format: a JSON object of keys to numbers or texts.
std::string encodeStore(const std::map<std::string, StoreValue>& data);
// nullopt when the text is not a valid store file.
std::optional<std::map<std::string, StoreValue>> decodeStore(const std::string& text);

}  // namespace lumora
