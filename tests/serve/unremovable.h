#pragma once
// A file this process cannot remove, for the tests of what a removal leaves:
// immutable where root runs them, in a folder without write permission
// otherwise. Removable again, and its folder writable, once this ends.
#include <filesystem>
#include <string>

namespace lumora::serve_test {

class Unremovable {
 public:
  explicit Unremovable(std::filesystem::path file);
  ~Unremovable();
  Unremovable(const Unremovable&) = delete;
  Unremovable& operator=(const Unremovable&) = delete;

  bool made() const { return !why_.empty(); }
  const std::string& whyNot() const { return whyNot_; }  // why it could not be made
  const std::string& why() const { return why_; }        // what removing it says

 private:
  std::filesystem::path file_;
  bool immutable_ = false;
  std::string why_;
  std::string whyNot_;
};

}  // namespace lumora::serve_test
