#pragma once
// The content files of a term on the app's simulated device: the device keeps
// a device path P at <data>/device/P, so the two storage roots are folders
// there. Content is placed by lumora-pack's device tree, then taken away or
// damaged file by file.
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace lumora::e2e {

enum class StorageRoot { First, Second };  // /storage/emulated/0, /storage/sdcard0

class DeviceContent {
 public:
  explicit DeviceContent(std::filesystem::path dataDir) : data_(std::move(dataDir)) {}

  // Every content file of the term under that root, as lumora-pack builds it.
  void place(StorageRoot root, const MathTerm& term) const;
  // Where a content file ("Q7", "Q24F") lies under a root.
  std::filesystem::path file(StorageRoot root, const MathTerm& term, const std::string& name) const;
  // The term's files in list order: "Q1" to "Q<PoolSize>", then "Q<n>F" for its feedback set.
  static std::vector<std::string> fileList(const MathTerm& term);

  void remove(StorageRoot root, const MathTerm& term, const std::string& name) const;
  // Changes one byte in the middle: the file no longer matches its digest.
  void damage(StorageRoot root, const MathTerm& term, const std::string& name) const;
  void makeEmpty(StorageRoot root, const MathTerm& term, const std::string& name) const;
  // Copies one file from one root to the other.
  void copy(StorageRoot from, StorageRoot to, const MathTerm& term, const std::string& name) const;

 private:
  std::filesystem::path rootDir(StorageRoot root) const;

  std::filesystem::path data_;
};

}  // namespace lumora::e2e
