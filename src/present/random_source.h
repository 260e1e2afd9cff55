#pragma once

#include <cstdint>
#include <optional>

// The game's random numbers: splitmix64, seeded from a float (the clock), or from the run's seed
// when one is given (the runner's --seed, a tape's), whatever the game asks for.
class RandomSource {
 public:
  explicit RandomSource(std::optional<std::uint64_t> runSeed = std::nullopt) : runSeed_(runSeed) {}

  void seed(float seed);
  // A game begins. With a day's seed every game goes back to the day's state, so that each game
  // of the session is that day's game; any other run goes on with its stream.
  void gameStarts();
  // Whether the next number is the first one from `seed` (a game started from it).
  bool isAtSeed(std::uint64_t seed) const;
  // A number in [0, 1).
  float unit();

 private:
  std::optional<std::uint64_t> runSeed_;
  std::uint64_t state_ = 0x853c49e6748fea9bULL;
};
