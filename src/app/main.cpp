/*
 * Reads the command line into a few optionals, turns away combinations that contradict each other,
 * then runs the game on the SDL device in one of three ways. Each way goes through runProgram: a
 * plain session gets the device itself, a recorded one gets a device around it that writes a tape,
 * and a replay gets one fed from a tape. The seed is passed beside the device and comes from
 * --daily or from the tape's header. Whatever the chosen way returns is the exit status.
 */
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "cli/data_folder_option.h"
#include "files/file_places.h"
#include "files/process.h"
#include "files/utf8_path.h"
#include "machine/daily_seed.h"
#include "program_version.h"
#include "sdl/sdl_device.h"
#include "shell/program.h"
#include "tapes/recording_device.h"
#include "tapes/replay_device.h"
#include "tapes/tape_reader.h"
#include "tapes/token_source.h"

namespace {

// moldrake --record FILE: the game as usual, every answer of the window written to the tape.
int record(SdlDevice& device, const std::string& file, std::optional<std::uint64_t> seed) {
  // Declared outside the try, because the recorder below uses it until the game has ended.
  std::unique_ptr<tapes::TapeWriter> writer;
  try {
    writer = std::make_unique<tapes::TapeWriter>(pathFromUtf8(file),
                                                 tapes::RecordingDevice::headerFor(device, seed));
  } catch (const std::exception& e) {
    // A tape that cannot be started ends the program with 2 before any game is played.
    std::cerr << "moldrake: " << e.what() << '\n';
    return 2;
  }
  tapes::RecordingDevice recorder(device, *writer);
  const int status = runProgram(recorder, seed);
  // The end holds the exit status, so it can only be written once the program has returned; the
  // error is read after it, when nothing more is written.
  writer->finish({tapes::TapeEnd::How::Exited, status});
  // A failed tape is only reported: the status stays the game's own.
  if (!writer->error().empty()) std::cerr << "moldrake: " << writer->error() << '\n';
  return status;
}

// moldrake --replay FILE: the tape shown in the window at the pace it was recorded; Esc leaves.
int replay(SdlDevice& device, const std::string& file) {
  // Must live to the end of the function, since the tape below is a reference into it.
  const std::optional<tapes::TapeBytes> read =
      tapes::openTapeForReplay(pathFromUtf8(file), std::cerr);
  if (!read) return tapes::kReplayFailed;
  const tapes::Tape& recorded = read->tape;
  tapes::TokenStream tokens(read->bytes);
  tapes::ReplayDevice replayer(recorded, tokens, device, {.paced = true});
  // The program runs inside replayProgram with the seed from the tape's header, so that it starts
  // the same game the recorded answers belong to.
  const tapes::ReplayEnd end = tapes::replayProgram(
      recorded, replayer, [&] { return runProgram(replayer, recorded.header.seed); });
  if (!end.failure.empty()) std::cerr << "moldrake: " << end.failure << '\n';
  return end.status;
}

}  // namespace

// moldrake: the program on the window device, with its files where the command line and the
// install put them.
int main(int argc, char** argv) {
  std::optional<bool> fullScreen;
  std::optional<std::string> dataFolder;
  std::optional<std::string> recordFile;
  std::optional<std::string> replayFile;
  std::optional<std::uint64_t> seed;  // the daily game's; else the game takes one from the clock
  const auto tapeFile = [](std::optional<std::string>& file) {
    return [&file](const std::string& value) {
      file = value;
      return std::string();
    };
  };
  // The inner lambda copies full, a parameter that is gone once startFull returns, but refers to
  // fullScreen, which lives as long as main.
  const auto startFull = [&](bool full) {
    return [&fullScreen, full](const std::string&) {
      fullScreen = full;
      return std::string();
    };
  };
  const cli::CommandLine line{
      "moldrake",
      kProgramVersion,
      "A falling-block puzzle game with gems and bombs.",
      {{"--fullscreen", "", "start full screen", startFull(true), false, "screen"},
       {"--window", "", "start in a window", startFull(false), false, "screen"},
       cli::dataFolderOption(dataFolder),
       {"--record", "FILE", "record this session to FILE", tapeFile(recordFile)},
       {"--replay", "FILE", "watch the session recorded in FILE; Esc leaves", tapeFile(replayFile)},
       {"--daily", "YYYY-MM-DD", "play the day's game: the same shapes for everyone (today, UTC)",
        [&seed](const std::string& value) -> std::string {
          // Today is the machine's UTC date: read here, never in the game.
          const std::optional<CalendarDate> date =
              value.empty()
                  ? std::optional(utcDateAt(static_cast<std::int64_t>(std::time(nullptr))))
                  : parseDate(value);
          // An empty value has become today by now, so only a text that parseDate rejects is
          // refused here; a non-empty return is the error message.
          if (!date) return "--daily takes a date, YYYY-MM-DD";
          seed = dailySeed(*date);
          return "";
        },
        true}}};
  const ProgramArguments arguments(argc, argv);
  const cli::CommandOutcome outcome =
      cli::readCommandLine(line, arguments.count(), arguments.values(), std::cout, std::cerr);
  if (!outcome.run) return outcome.status;
  if (recordFile && replayFile) {
    return std::cerr << cli::wrongUse(line, "--record and --replay cannot be used together")
                     << '\n',
           2;
  }
  if (replayFile && seed) {
    return std::cerr << cli::wrongUse(line, "--replay takes the tape's own seed, not --daily")
                     << '\n',
           2;
  }
  // Built after the checks above, so a refused command line never gets as far as a device.
  SdlDevice device{PosixFiles(findFilePlaces(dataFolder))};
  // With neither option given, the device is left to its own start.
  if (fullScreen) device.startFullScreen(*fullScreen);
  if (recordFile) return record(device, *recordFile, seed);
  if (replayFile) return replay(device, *replayFile);
  return runProgram(device, seed);
}
