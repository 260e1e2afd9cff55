#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

// Measuring rendered speaker output in tests: where the notes are and what pitch they have.
namespace audio {

// A stretch of sound: samples [start, end) with no run of `minGap` silent samples inside.
struct Burst {
  std::size_t start;
  std::size_t end;
  std::size_t length() const { return end - start; }
};

inline std::vector<Burst> findBursts(const std::vector<std::int16_t>& samples, std::size_t minGap,
                                     int silence = 0) {
  std::vector<Burst> bursts;
  std::size_t quietRun = minGap;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) <= silence) {
      ++quietRun;
      continue;
    }
    if (quietRun >= minGap) {
      bursts.push_back({i, i + 1});
    } else {
      bursts.back().end = i + 1;
    }
    quietRun = 0;
  }
  return bursts;
}

// Times (in samples, interpolated) at which the signal rises through zero within [start, end).
inline std::vector<double> risingCrossings(const std::vector<std::int16_t>& samples,
                                           std::size_t start, std::size_t end) {
  std::vector<double> times;
  for (std::size_t i = start + 1; i < end && i < samples.size(); ++i) {
    const double a = samples[i - 1], b = samples[i];
    if (a < 0 && b >= 0) times.push_back(static_cast<double>(i - 1) + (-a) / (b - a));
  }
  return times;
}

// The pitch of [start, end) from the spacing of its rising zero crossings; 0 when too few.
inline double measuredHz(const std::vector<std::int16_t>& samples, std::size_t start,
                         std::size_t end, int sampleRate) {
  const std::vector<double> times = risingCrossings(samples, start, end);
  if (times.size() < 3) return 0.0;
  return static_cast<double>(times.size() - 1) * sampleRate / (times.back() - times.front());
}

inline int peak(const std::vector<std::int16_t>& samples, std::size_t start, std::size_t end) {
  int top = 0;
  for (std::size_t i = start; i < end && i < samples.size(); ++i) {
    top = std::max(top, std::abs(static_cast<int>(samples[i])));
  }
  return top;
}

}  // namespace audio
