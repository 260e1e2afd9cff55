#pragma once

#include <cstdint>
#include <optional>

// Time. sleepUntil throws WindowClosed as Keyboard::takeKey does; the headless device throws
// ScriptEnded from fineMicros and sleepUntil once its script's time is over, and a replay
// TapeDiverged, ReplayFinished or ReplayLeft (machine/control_flow.h).
class Clock {
 public:
  virtual ~Clock() = default;

  // Monotonic from the device's start.
  virtual std::int64_t fineMicros() = 0;
  // The time of day, in microseconds since midnight, at which fineMicros read 0.
  virtual std::int64_t startOfDayMicros() const = 0;
  // Blocks until the fine clock reaches the deadline, or earlier when input arrives.
  virtual void sleepUntil(std::int64_t fineDeadline) = 0;
  // The fine clock read with no effect on the run (a virtual clock does not step for it), for a
  // recorder's notes; none where the device cannot tell.
  virtual std::optional<std::int64_t> peekFineMicros() const { return std::nullopt; }
};
