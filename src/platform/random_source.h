#pragma once
#include <cstdint>
#include <random>

namespace lumora {

// Uniform in [0, 1); seedable so that tests and scripted runs repeat.
class RandomSource {
 public:
  explicit RandomSource(std::uint64_t seed = std::random_device{}()) : engine_(seed) {}
  void seed(std::uint64_t s) { engine_.seed(s); }
  double next() { return std::uniform_real_distribution<double>(0.0, 1.0)(engine_); }

 private:
  std::mt19937_64 engine_;
};

}  // namespace lumora
