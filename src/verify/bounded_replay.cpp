#include "verify/bounded_replay.h"

BoundedReplayDevice::BoundedReplayDevice(const tape::Tape& tape, Device& shell,
                                         std::uint64_t maxMicros)
    : ReplayDevice(tape, shell, {}), maxMicros_(maxMicros) {}

std::int64_t BoundedReplayDevice::fineMicros() {
  const std::int64_t reading = ReplayDevice::fineMicros();
  if (reading > 0 && static_cast<std::uint64_t>(reading) > maxMicros_) throw GameTimeSpent{};
  return reading;
}
