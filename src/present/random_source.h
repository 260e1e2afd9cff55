#pragma once

#include <cstdint>
#include <optional>

// The game's random numbers: splitmix64, seeded from a float (the clock), or from the run's seed
// when one is given (the runner's --seed, a tape's), whatever the game asks for.
class RandomSource {
 public:
  explicit RandomSource(std::optional<std::uint64_t> runSeed = std::nullopt) : runSeed_(runSeed) {}

  void seed(float seed);
  // A number in [0, 1).
  float unit();

 private:
  std::optional<std::uint64_t> runSeed_;
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
};
