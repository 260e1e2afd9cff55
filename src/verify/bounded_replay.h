#pragma once

#include <cstdint>
#include <memory>

#include "machine/control_flow.h"
#include "tapes/replay_device.h"
#include "tapes/token_source.h"

namespace verify {

// The replay's clock has passed the game time a verifier gives one tape.
struct GameTimeSpent : ControlTransfer {};

// The tape has given more answers than a verifier allows for the time its clock has run.
struct AnswersTooDense : ControlTransfer {};

// A replay as fast as it goes that stops, by GameTimeSpent, at the first clock reading past
// `maxMicros`: a tape whose clock runs on for days holds no worker that long. It stops by
// AnswersTooDense at the first answer past `perMinute` for each minute its clock has run (and
// one minute more): a clock held still while the game loops would otherwise make it go on
// until the answers run out, within no game time at all. The data files' digests are taken from
// `dataDigests` when given (see tapes::DataDigests).
class BoundedReplayDevice : public tapes::ReplayDevice {
 public:
  // The answers come from `tokens`; `tape` gives the header and the end.
  BoundedReplayDevice(const tapes::Tape& tape, tapes::TokenSource& tokens, Device& shell,
                      std::uint64_t maxMicros, std::uint64_t perMinute,
                      std::shared_ptr<tapes::DataDigests> dataDigests = nullptr);

  std::int64_t fineMicros() override;

 protected:
  void answerGiven() override;

 private:
  std::uint64_t maxMicros_;
  double perMinute_;
};

}  // namespace verify
