/*
 * Converts time of day to timer ticks and back in whole-number arithmetic.
 */
#include "present/pc_timer.h"

namespace {

constexpr std::int64_t kTimerHz = 1193182;
constexpr std::int64_t kTimerDivisor = 65536;
constexpr std::int64_t kTicksPerDay = 1573040;
constexpr std::int64_t kMicrosPerSecond = 1000000;

}  // namespace

std::int64_t PcTimer::ticksAt(std::int64_t timeOfDayMicros) {
  // Microseconds of a day times the timer rate stay far inside 64 bits (about 1e17).
  std::int64_t ticks = timeOfDayMicros * kTimerHz / (kTimerDivisor * kMicrosPerSecond);
  // A day holds about 2.67 ticks more than kTicksPerDay, so its last 0.15 s computes as 1573040 to
  // 1573042 and wraps to 0 to 2.
  return ticks >= kTicksPerDay ? ticks - kTicksPerDay : ticks;
}

std::int64_t PcTimer::timeOfTick(std::int64_t ticks) {
  const std::int64_t num = ticks * kTimerDivisor * kMicrosPerSecond;
  // Rounded up: tick 1 falls at 54925.4, so 54926 is the first microsecond for which ticksAt gives
  // 1.
  return (num + kTimerHz - 1) / kTimerHz;
}

float PcTimer::secondsAt(std::int64_t ticks) {
  const std::int64_t hundredths = ticks * kTimerDivisor * 100 / kTimerHz;
  return static_cast<float>(hundredths) / 100.0f;
}
