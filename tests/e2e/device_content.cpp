/*
 * Builds and then spoils the content tree that the app finds on its simulated device. place() runs
 * the pack tool to write a whole term under one root; the other methods change single files of
 * that tree, so they need place() or copy() to have put the file there first. All of them find a
 * file through file(), which keeps the two roots laid out alike.
 */
#include "device_content.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app_process.h"
#include "test_support.h"

namespace lumora::e2e {

namespace fs = std::filesystem;

fs::path DeviceContent::rootDir(StorageRoot root) const {
  // The device paths are written without their leading slash: joining an absolute path with "/"
  // would drop data_ and point at the real file system.
  return data_ / "device" / (root == StorageRoot::First ? "storage/emulated/0" : "storage/sdcard0");
}

void DeviceContent::place(StorageRoot root, const MathTerm& term) const {
  lumora::testing::TempDir work;
  auto result = runProgram({LUMORA_PACK_BINARY, LUMORA_BANK_DIR, "--device-tree", rootDir(root).string(), "--pool", term.pool},
                           work.path());
  // A fatal assertion leaves this function only; the calling test goes on unless it checks for the
  // failure.
  ASSERT_EQ(result.status, 0) << "lumora-pack failed: " << result.err;
  ASSERT_TRUE(fs::exists(file(root, term, "Q1"))) << "lumora-pack wrote no device tree at " << rootDir(root);
}

fs::path DeviceContent::file(StorageRoot root, const MathTerm& term, const std::string& name) const {
  return rootDir(root) / "Kova" / "Lumora" / term.deviceFolder / (name + ".lcm");
}

// Term 1 gives 34 + 5 = 39 names: Q1 to Q34, then Q24F, Q25F, Q26F, Q28F and Q30F.
std::vector<std::string> DeviceContent::fileList(const MathTerm& term) {
  std::vector<std::string> names;
  for (int n = 1; n <= term.poolSize; ++n) names.push_back("Q" + std::to_string(n));
  for (int n : term.feedbackSet) names.push_back("Q" + std::to_string(n) + "F");
  return names;
}

void DeviceContent::remove(StorageRoot root, const MathTerm& term, const std::string& name) const {
  // fs::remove returns false when there was no such file, so a wrong name fails here and does not
  // pass as a removal.
  ASSERT_TRUE(fs::remove(file(root, term, name))) << file(root, term, name);
}

void DeviceContent::damage(StorageRoot root, const MathTerm& term, const std::string& name) const {
  const auto path = file(root, term, name);
  std::string bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(bytes.empty()) << path;
  // Flipping one bit is sure to change the byte and keeps the file's length, so the size cannot
  // give the damage away.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void DeviceContent::makeEmpty(StorageRoot root, const MathTerm& term, const std::string& name) const {
  const auto path = file(root, term, name);
  // Opening for writing would create a missing file, so its presence is checked first.
  ASSERT_TRUE(fs::exists(path)) << path;
  std::ofstream(path, std::ios::binary | std::ios::trunc);
}

void DeviceContent::copy(StorageRoot from, StorageRoot to, const MathTerm& term, const std::string& name) const {
  // The target root may have no folders yet, and copy_file does not create them.
  fs::create_directories(file(to, term, name).parent_path());
  fs::copy_file(file(from, term, name), file(to, term, name), fs::copy_options::overwrite_existing);
}

}  // namespace lumora::e2e
