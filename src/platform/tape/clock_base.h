#pragma once

#include <cstdint>
#include <optional>

namespace tape {

// The reading a clock answer is told from: the deadline of the sleep since the last reading when
// that lies ahead of it (within an hour, so that "wait for a key" deadlines do not count), else
// the last reading.
inline std::int64_t clockBase(std::int64_t lastReading, const std::optional<std::int64_t>& slept) {
  constexpr std::int64_t kHour = 3600LL * 1000000;
  if (slept && *slept > lastReading && *slept - lastReading <= kHour) return *slept;
  return lastReading;
}

}  // namespace tape
