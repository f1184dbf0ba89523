#pragma once
// A bound on the bytes that several transfers hold at once: each takes what
// its body needs before it grows and gives it back when it ends, so a server
// that sends endless bodies to every transfer of a run costs at most the bound.
#include <cstdint>

namespace lumora {

class ByteBudget {
 public:
  explicit ByteBudget(std::uint64_t limit) : limit_(limit) {}

  // False, taking nothing, when that would go over the bound.
  bool take(std::uint64_t n) {
    if (n > limit_ - used_) return false;
    used_ += n;
    return true;
  }
  void give(std::uint64_t n) { used_ -= n < used_ ? n : used_; }

  std::uint64_t limit() const { return limit_; }
  std::uint64_t used() const { return used_; }

 private:
  std::uint64_t limit_;
  std::uint64_t used_ = 0;
};

}  // namespace lumora
