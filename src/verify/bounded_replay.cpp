/*
 * Bounds a tape replay by overriding the base device's clock reading and answer hook, each
 * throwing a ControlTransfer type that replay() in tape_verdict.cpp catches and turns into a
 * refusal message.
 */
#include "verify/bounded_replay.h"

#include <algorithm>
#include <utility>

namespace verify {

namespace {

// A verdict needs no picture: the frames are counted, never digested.
tapes::ReplayDevice::Options verifyingOptions(std::shared_ptr<tapes::DataDigests> dataDigests) {
  tapes::ReplayDevice::Options options;
  options.digestFrames = false;
  options.dataDigests = std::move(dataDigests);
  return options;
}

}  // namespace

BoundedReplayDevice::BoundedReplayDevice(const tapes::Tape& tape, tapes::TokenSource& tokens,
                                         Device& shell, std::uint64_t maxMicros,
                                         std::uint64_t perMinute,
                                         std::shared_ptr<tapes::DataDigests> dataDigests)
    : tapes::ReplayDevice(tape, tokens, shell, verifyingOptions(std::move(dataDigests))),
      maxMicros_(maxMicros),
      perMinute_(static_cast<double>(perMinute)) {}

std::int64_t BoundedReplayDevice::fineMicros() {
  const std::int64_t reading = tapes::ReplayDevice::fineMicros();
  // The sign is tested first, since a negative reading cast to unsigned would look huge and end
  // the replay; a reading equal to maxMicros_ still passes.
  if (reading > 0 && static_cast<std::uint64_t>(reading) > maxMicros_) throw GameTimeSpent{};
  return reading;
}

void BoundedReplayDevice::answerGiven() {
  // A negative reading counts as zero, so the allowance starts at one full minute's worth. With
  // perMinute_ 600 and a reading of 30000000, minutes is 0.5, 900 answers pass and a count of 901
  // throws.
  const double minutes = static_cast<double>(std::max<std::int64_t>(lastReadingMicros(), 0)) / 6e7;
  if (static_cast<double>(answersGiven()) > perMinute_ * (1 + minutes)) throw AnswersTooDense{};
}

}  // namespace verify
