#include "verify/tape_verdict.h"

#include <exception>
#include <memory>
#include <new>
#include <string>

#include "core/game.h"
#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "program_version.h"
#include "shell/program.h"
#include "tapes/tape_format.h"
#include "tapes/tape_reader.h"
#include "verify/bounded_replay.h"
#include "verify/run_collector.h"
#include "verify/tape_digest.h"

namespace verify {

namespace {

std::string seconds(std::uint64_t micros) {
  return std::to_string(micros / 1000000) + " s";
}

// Why a tape that reads as one may not be played here, or "".
std::string refusalBeforePlay(const tapes::Tape& tape, const Limits& limits) {
  if (!tape.end) {
    return "the tape is cut short: it holds " + std::to_string(tape.tokens.size()) +
           " answers and no end (the recording stopped before its end)";
  }
  if (tape.header.programVersion != kProgramVersion) {
    return "the tape was recorded by version " + tape.header.programVersion +
           ", and this is version " + kProgramVersion;
  }
  if (tape.tokens.size() > limits.maxAnswers) {
    return "the tape holds " + std::to_string(tape.tokens.size()) + " answers, more than the " +
           std::to_string(limits.maxAnswers) + " a replay here may take";
  }
  return "";
}

// Plays the tape and fills in the runs, or says why it stopped.
void replay(const tapes::Tape& recorded, const FilePlaces& places, const Limits& limits,
            Verdict& verdict) {
  HeadlessDevice::Options shellOptions;
  shellOptions.files = places;
  HeadlessDevice shell(shellOptions);
  BoundedReplayDevice device(recorded, shell, limits.maxGameMicros);
  const std::uint64_t seed = recorded.header.seed.value_or(0);
  auto screen = std::make_unique<ScreenServices>(device, recorded.header.seed);
  auto game = std::make_unique<Game>(*screen);
  RunCollector collector([&device] { return device.lastReadingMicros(); }, seed);
  tapes::ReplayEnd end;
  try {
    end = tapes::replayProgram(recorded, device, [&] { return runScreens(*game, &collector); });
  } catch (const GameTimeSpent&) {
    verdict.message = "the tape plays for more than the " + seconds(limits.maxGameMicros) +
                      " of game time a replay here may take";
    return;
  }
  if (!end.failure.empty()) {
    verdict.message = end.failure;
    return;
  }
  if (collector.runs().empty()) {
    verdict.message = "the tape holds no finished game with a name entry";
    return;
  }
  verdict.runs = collector.runs();
  verdict.accepted = true;
}

}  // namespace

Verdict verifyTape(std::string_view bytes, const FilePlaces& places, const Limits& limits) {
  Verdict verdict;
  try {
    verdict.digest = tapeDigest(bytes);
    tapes::Tape recorded;
    try {
      recorded = tapes::parseTape(bytes);
    } catch (const tapes::TapeError& e) {
      verdict.message = std::string("") + e.what();
      return verdict;
    }
    verdict.version = recorded.header.programVersion;
    verdict.message = refusalBeforePlay(recorded, limits);
    if (!verdict.message.empty()) return verdict;
    replay(recorded, places, limits, verdict);
  } catch (const std::bad_alloc&) {
    verdict.message = "the tape needs more memory than this machine can give it";
  } catch (const std::exception& e) {
    verdict.message = std::string("the tape cannot be verified: ") + e.what();
  } catch (const ControlTransfer&) {
    verdict.message = "the replay of the tape stopped before its end";
  }
  if (!verdict.message.empty()) {
    verdict.accepted = false;
    verdict.runs.clear();
  }
  return verdict;
}

}  // namespace verify
