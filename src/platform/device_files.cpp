/*
 * Turns device paths into host paths and does the file work on the result. exists, read and write
 * each call hostPath first and report a refused path in their own way: false, nullopt or an error
 * text. join stands apart: it only builds a path as text and touches no disk.
 */
#include "platform/device_files.h"

#include <sys/stat.h>

namespace lumora {
namespace {

// Parts between slashes are compared whole, so "a/../b" is refused while "a..b" passes.
bool safeRelative(const std::string& rel) {
  if (rel.find('\0') != std::string::npos) return false;
  std::size_t start = 0;
  while (start <= rel.size()) {
    auto end = rel.find('/', start);
    if (end == std::string::npos) end = rel.size();
    auto part = rel.substr(start, end - start);
    if (part == ".." || part == ".") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

DeviceFiles::DeviceFiles(std::filesystem::path dataDir, std::string userDirectory)
    : dataDir_(std::move(dataDir)), userDirectory_(std::move(userDirectory)) {}

std::optional<std::filesystem::path> DeviceFiles::hostPath(const std::string& devicePath) const {
  if (devicePath.empty() || devicePath[0] != '/' || !safeRelative(devicePath.substr(1))) return std::nullopt;
  return dataDir_ / "device" / devicePath.substr(1);
}

bool DeviceFiles::exists(const std::string& devicePath) const {
  auto p = hostPath(devicePath);
  struct stat st {};
  // A folder yields false, since only a regular file counts.
  return p && ::stat(p->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<Bytes> DeviceFiles::read(const std::string& devicePath) const {
  auto p = hostPath(devicePath);
  if (!p) return std::nullopt;
  return readFileWhole(*p, readCap);
}

std::string DeviceFiles::write(const std::string& devicePath, const Bytes& bytes, Durability durability) const {
  auto p = hostPath(devicePath);
  if (!p) return "refused device path '" + devicePath + "'";
  return writeFileAtomic(*p, bytes, durability);
}

std::optional<std::string> DeviceFiles::join(const std::string& folder, const std::string& relative) {
  if (relative.empty() || relative[0] == '/' || !safeRelative(relative) ||
      folder.find('\0') != std::string::npos)
    return std::nullopt;
  // With no folder the result stays relative, a form that hostPath refuses.
  if (folder.empty()) return relative;
  return folder.back() == '/' ? folder + relative : folder + "/" + relative;
}

}  // namespace lumora
