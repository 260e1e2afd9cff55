/*
 * Keeps one 64-bit state that each draw moves on by a constant and then scrambles into a float.
 */
#include "present/random_source.h"

#include <cstring>

#include "machine/daily_seed.h"

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;

}  // namespace

// The float's bit pattern, not its value cut to an integer, is the seed: 1.5 and 1.25 start
// different streams.
void RandomSource::seed(float seed) {
  std::uint32_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  std::memcpy(&bits, &seed, sizeof bits);
  state_ = runSeed_.value_or(bits) ^ kGolden;
}

void RandomSource::gameStarts() {
  if (runSeed_ && dailySeedDate(*runSeed_)) state_ = *runSeed_ ^ kGolden;
}

// Holds only until the next unit(), which moves the state on.
bool RandomSource::isAtSeed(std::uint64_t seed) const {
  return state_ == (seed ^ kGolden);
}

float RandomSource::unit() {
  // splitmix64; the top 24 bits make a float in [0, 1) exactly.
  std::uint64_t z = (state_ += kGolden);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  z ^= z >> 31;
  return static_cast<float>(z >> 40) / 16777216.0f;
}
