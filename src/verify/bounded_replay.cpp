#include "verify/bounded_replay.h"

namespace verify {

namespace {

// A verdict needs no picture: the frames are counted, never digested.
tapes::ReplayDevice::Options verifyingOptions() {
  tapes::ReplayDevice::Options options;
  options.digestFrames = false;
  return options;
}

}  // namespace

BoundedReplayDevice::BoundedReplayDevice(const tapes::Tape& tape, Device& shell,
                                         std::uint64_t maxMicros)
    : tapes::ReplayDevice(tape, shell, verifyingOptions()), maxMicros_(maxMicros) {}

std::int64_t BoundedReplayDevice::fineMicros() {
  const std::int64_t reading = tapes::ReplayDevice::fineMicros();
  if (reading > 0 && static_cast<std::uint64_t>(reading) > maxMicros_) throw GameTimeSpent{};
  return reading;
}

}  // namespace verify
