/*
 * Replays a tape under a ceiling on its clock, with frame digests turned off.
 */
#include "verify/bounded_replay.h"

namespace {

// A verdict needs no picture: the frames are counted, never digested.
ReplayDevice::Options verifyingOptions() {
  ReplayDevice::Options options;
  options.digestFrames = false;
  return options;
}

}  // namespace

BoundedReplayDevice::BoundedReplayDevice(const tape::Tape& tape, Device& shell,
                                         std::uint64_t maxMicros)
    : ReplayDevice(tape, shell, verifyingOptions()), maxMicros_(maxMicros) {}

std::int64_t BoundedReplayDevice::fineMicros() {
  const std::int64_t reading = ReplayDevice::fineMicros();
  // The sign is tested first because a negative reading cast to unsigned would look enormous. A
  // reading equal to maxMicros_ still passes.
  if (reading > 0 && static_cast<std::uint64_t>(reading) > maxMicros_) throw GameTimeSpent{};
  return reading;
}
