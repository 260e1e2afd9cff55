#pragma once

#include <cstdint>

#include "machine/control_flow.h"
#include "tapes/replay_device.h"

namespace verify {

// The replay's clock has passed the game time a verifier gives one tape.
struct GameTimeSpent : ControlTransfer {};

// A replay as fast as it goes that stops, by GameTimeSpent, at the first clock reading past
// `maxMicros`: a tape whose clock runs on for days holds no worker that long.
class BoundedReplayDevice : public tapes::ReplayDevice {
 public:
  BoundedReplayDevice(const tapes::Tape& tape, Device& shell, std::uint64_t maxMicros);

  std::int64_t fineMicros() override;

 private:
  std::uint64_t maxMicros_;
};

}  // namespace verify
