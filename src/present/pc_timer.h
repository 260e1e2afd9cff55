#pragma once

#include <cstdint>

// The PC timer: 1193182 Hz divided by 65536, about 18.2 ticks a second; 1573040 ticks a day. Its
// reading is the time of day in whole ticks.
struct PcTimer {
  static constexpr std::int64_t kMicrosPerDay = 86400LL * 1000000;

  // The tick count at a time of day (microseconds since midnight).
  static std::int64_t ticksAt(std::int64_t timeOfDayMicros);
  // The first time of day (microseconds) at which the tick count reaches `ticks`.
  static std::int64_t timeOfTick(std::int64_t ticks);
  // The clock reading of a tick count: seconds since midnight, with hundredths.
  static float secondsAt(std::int64_t ticks);
};
