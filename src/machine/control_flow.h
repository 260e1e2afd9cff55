#pragma once

#include <cstdint>
#include <string>
#include <utility>

// Every control transfer of the program: ways out of a run that are not errors. They derive from
// ControlTransfer and never from std::exception, so that no guard of the game (which catches
// std::exception) can swallow one. Which device calls may throw which is written at each facet
// of the device (machine/device.h).

struct ControlTransfer {};

// The player closed the game window, or the terminal asked the program to stop: the program
// leaves by its normal exit path. Caught in one place, the top-level loop (src/shell/program.cpp).
struct WindowClosed : ControlTransfer {};

// The headless runner's script has ended: the run stops where it stands.
struct ScriptEnded : ControlTransfer {};

// The game asked a replay for something the tape does not hold next (another build, a changed
// rule), or a data file here is not the one the tape was recorded with: the replay stops at once
// rather than go on differently. `answer` counts from 1; `dataFile` says what is wrong with the
// data file, when that is the cause, and `mismatch` otherwise what the game asked and what the
// tape holds there instead.
struct TapeDiverged : ControlTransfer {
  TapeDiverged(std::uint64_t answerNumber, std::string dataFileFault = {})
      : answer(answerNumber), dataFile(std::move(dataFileFault)) {}
  std::uint64_t answer;
  std::string dataFile;
  std::string mismatch;
};

// The tape's answers are used up where its run was stopped from outside (a runner script that
// ended), or where a tape cut off before its end stops: the replay has reached the end of the
// recording.
struct ReplayFinished : ControlTransfer {};

// The viewer left a replay shown in a window (Esc, or the window closed).
struct ReplayLeft : ControlTransfer {};
