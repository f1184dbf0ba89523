#pragma once
// The device's file system, kept under the data directory: a device path P
// lives at <data>/device/P and the app's private storage at <data>/app/.
#include <filesystem>
#include <optional>
#include <string>

#include "platform/atomic_file.h"

namespace lumora {

class DeviceFiles {
 public:
  DeviceFiles(std::filesystem::path dataDir, std::string userDirectory);

  // The host path of an absolute device path; nullopt for a relative path or
  // one with a "..", "." or NUL in it.
  std::optional<std::filesystem::path> hostPath(const std::string& devicePath) const;

  bool exists(const std::string& devicePath) const;
  // nullopt when the file is missing, unreadable or over the read cap.
  std::optional<Bytes> read(const std::string& devicePath) const;
  // Replaces the file atomically, creating folders; returns an error text, empty on success.
  std::string write(const std::string& devicePath, const Bytes& bytes,
                    Durability durability = Durability::Durable) const;

  // Joins a relative path under a device folder, refusing ".." and NUL in it.
  static std::optional<std::string> join(const std::string& folder, const std::string& relative);

  const std::string& userDirectory() const { return userDirectory_; }
  std::filesystem::path appStorageFolder() const { return dataDir_ / "app"; }
  const std::filesystem::path& dataDir() const { return dataDir_; }

  std::uint64_t readCap = 64ull << 20;

 private:
  std::filesystem::path dataDir_;
  std::string userDirectory_;
};

}  // namespace lumora
