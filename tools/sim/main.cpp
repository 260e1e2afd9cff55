// moldrake-sim: runs the real program on the headless device, driven by a script.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/data_folder_option.h"
#include "files/file_places.h"
#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "machine/daily_seed.h"
#include "program_version.h"
#include "runner_scores.h"
#include "script_runner.h"
#include "shell/program.h"
#include "tape_runs.h"
#include "tape_verify.h"
#include "tapes/recording_device.h"
#include "wav_writer.h"

namespace fs = std::filesystem;

namespace {

// The trailing %c catches leftovers: a clean "12:30:05" fills three fields, while "12:30:05x"
// fills four and is refused, as is anything that stops short of three.
std::optional<std::int64_t> parseTimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &extra) != 3) return std::nullopt;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  // The 60LL makes the sum 64-bit before it grows: 12:00:00 gives 720 minutes, 43200 seconds, then
  // 43200000000 microseconds, too large for 32 bits.
  return ((h * 60LL + m) * 60 + s) * 1000000;
}

// Checking for digits first keeps out the signs and spaces that stoull would accept, and the empty
// text it would throw on. Nineteen digits reach at most 9999999999999999999, which fits 64 bits,
// so the conversion cannot overflow; every 20-digit number is refused, even one that would fit.
std::optional<std::uint64_t> parseSeed(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 19) {
    return std::nullopt;
  }
  return std::stoull(text);
}

}  // namespace

// Options are only gathered while the command line is read; the mode is chosen afterwards.
// Verifying and replaying return early with their own status, and what remains is a scripted run.
// Wrong use and failures of the script, tape or WAV file end with status 2.
int main(int argc, char** argv) {
  HeadlessDevice::Options options;
  std::optional<std::uint64_t> seed;  // the run's, not the device's: it enters the random source
  std::string wavFile;
  std::string scriptName;
  std::optional<std::string> dataFolder;
  std::optional<std::string> scoresFile;
  std::string recordFile, replayFile, verifyFile;
  bool everyFrame = false;
  bool json = false;
  int scriptOptions = 0;  // options of a scripted run, which a replay does not take
  // Builds the callback for an option that just stores its text. It keeps a reference to the
  // target string, so that string must outlive the reading of the command line.
  const auto value = [&scriptOptions](std::string& into) {
    return [&scriptOptions, &into](const std::string& v) {
      into = v;
      ++scriptOptions;
      return std::string();
    };
  };
  const CommandLine line{
      "moldrake-sim",
      kProgramVersion,
      "Plays the game on a headless device, driven by the lines of SCRIPT (- for standard input).",
      {{"--seed", "N", "seed the random source with N instead of the clock",
        [&](const std::string& v) -> std::string {
          seed = parseSeed(v);
          ++scriptOptions;
          return seed ? "" : "--seed takes a whole number";
        }},
       {"--daily", "YYYY-MM-DD", "seed the random source with that day's seed (the daily game)",
        [&](const std::string& v) -> std::string {
          const auto date = parseDate(v);
          if (!date) return "--daily takes a date, YYYY-MM-DD";
          // Shares seed with --seed, so whichever callback runs last decides.
          seed = dailySeed(*date);
          ++scriptOptions;
          return "";
        }},
       {"--start", "HH:MM:SS", "the time of day the virtual clock starts at (12:00:00)",
        [&](const std::string& v) -> std::string {
          const auto start = parseTimeOfDay(v);
          if (!start) return "--start takes HH:MM:SS";
          options.startOfDayMicros = *start;
          ++scriptOptions;
          return "";
        }},
       {"--wav", "FILE", "write what the speaker played to FILE as 16-bit mono 44100 Hz WAV",
        value(wavFile)},
       {"--no-display", "", "run as on a machine with no graphics screen",
        [&](const std::string&) {
          options.graphicsAvailable = false;
          ++scriptOptions;
          return std::string();
        }},
       dataFolderOption(dataFolder),
       {"--scores", "FILE",
        "keep the table in FILE (else beside the data files, or in a temporary folder)",
        [&](const std::string& v) -> std::string {
          // A path such as "scores/" has no file name part and is refused here, before any folder
          // is prepared for it.
          if (v.empty() || fs::path(v).filename().empty()) return "--scores takes a file";
          scoresFile = v;
          ++scriptOptions;
          return "";
        }},
       {"--record", "FILE", "write every answer the device gives the game to the tape FILE",
        value(recordFile)},
       {"--replay", "FILE", "replay the tape FILE as fast as it can, instead of a script",
        [&](const std::string& v) {
          // Not counted in scriptOptions, since that count is what later rejects a replay or
          // verification mixed with options of a script.
          replayFile = v;
          return std::string();
        }},
       {"--every-frame", "", "with --replay: print the digest of every frame presented",
        [&](const std::string&) {
          everyFrame = true;
          return std::string();
        }},
       {"--verify", "FILE",
        "replay the tape FILE as a board does and print the runs it would list, one a line: "
        "NAME|SCORE|LEVEL|ROWS|GAME SECONDS|DAILY DATE or -",
        [&](const std::string& v) {
          verifyFile = v;
          return std::string();
        }},
       {"--json", "", "with --verify: print the verdict as one JSON object",
        [&](const std::string&) {
          json = true;
          return std::string();
        }}},
      "SCRIPT",
      [&](const std::string& operand) { scriptName = operand; },
      true};
  const CommandOutcome outcome = readCommandLine(line, argc, argv, std::cout, std::cerr);
  if (!outcome.run) return outcome.status;
  // Has to follow the reading of the command line, which fills dataFolder. That option is not
  // counted as a script's, so it may accompany --replay and --verify too.
  options.files = findFilePlaces(dataFolder);
  // The comma operator writes the message first and then makes 2 the returned value; the other
  // early exits below work the same way.
  if (json && verifyFile.empty())
    return std::cerr << wrongUse(line, "--json needs --verify") << '\n', 2;
  if (!verifyFile.empty()) {
    // Tested ahead of the replay branch, so giving both --verify and --replay is reported instead
    // of one silently winning.
    if (scriptOptions != 0 || !scriptName.empty() || !replayFile.empty() || everyFrame) {
      return std::cerr << wrongUse(line,
                                   "--verify takes no SCRIPT, no --replay and no options of "
                                   "a script")
                       << '\n',
             2;
    }
    return verifyTapeFile(verifyFile, json, options.files);
  }
  if (!replayFile.empty()) {
    // The tape holds the seed, the start time, the display and the files' answers.
    if (scriptOptions != 0 || !scriptName.empty()) {
      return std::cerr << wrongUse(line, "--replay takes no SCRIPT and no options of a script")
                       << '\n',
             2;
    }
    return replayTape(replayFile, everyFrame, options.files);
  }
  // A replay has already returned by now, so the flag can only have been given without one.
  if (everyFrame) return std::cerr << wrongUse(line, "--every-frame needs --replay") << '\n', 2;
  if (scriptName.empty()) return std::cerr << usageLine(line) << '\n', 2;

  std::ifstream scriptFile;
  if (scriptName != "-") {
    scriptFile.open(scriptName);
    if (!scriptFile) return std::cerr << "moldrake-sim: " << scriptName << ": cannot be read\n", 2;
  }
  // Only a reference is taken, which is why scriptFile is declared outside the if: it must stay
  // alive for as long as the runner reads. For "-" it is never opened.
  std::istream& script = scriptName == "-" ? std::cin : scriptFile;
  // Must come before the device is built from options, so that the device sees the file places as
  // they stand after this call.
  const std::string scoresLine =
      placeRunnerScores(options.files, scoresFile, dataFolder.has_value());
  // A score folder that cannot be had (no home, no temporary folder) is the score file's failure,
  // shown by the game as its program error.
  if (!scoresLine.empty()) std::cerr << scoresLine << '\n';

  auto device = std::make_unique<HeadlessDevice>(options);
  device->captureAudio(!wavFile.empty());
  // Declared after the device and before the recorder, because locals are destroyed in reverse:
  // the recorder goes first, then the writer and the device it was built on.
  std::unique_ptr<tapes::TapeWriter> tapeWriter;
  std::unique_ptr<tapes::RecordingDevice> recorder;
  if (!recordFile.empty()) {
    try {
      // The seed is passed separately because the device does not hold it; without it the header
      // could not carry the run's seed.
      tapeWriter = std::make_unique<tapes::TapeWriter>(
          recordFile, tapes::RecordingDevice::headerFor(*device, seed));
    } catch (const std::exception& e) {
      return std::cerr << "moldrake-sim: " << e.what() << '\n', 2;
    }
    recorder = std::make_unique<tapes::RecordingDevice>(*device, *tapeWriter);
  }
  // With --record the game talks to the recorder, which wraps the device; otherwise it talks to
  // the device directly. The cast gives both branches the common type Device. The runner below is
  // handed the bare device in either case.
  auto screen =
      std::make_unique<ScreenServices>(recorder ? *recorder : static_cast<Device&>(*device), seed);
  auto game = std::make_unique<Game>(*screen);
  const char stackBase = 0;
  ScriptRunner runner(script, std::cout, *device, *game, &stackBase);

  int status = 0;
  try {
    runner.runUntilWait();
    // A normal return yields the game's own status, which goes on the tape as Exited. If the
    // script ends first, ScriptEnded unwinds out of this call, and the tape is closed as Stopped
    // with status 0.
    status = runScreens(*game);
    if (tapeWriter) tapeWriter->finish({tapes::TapeEnd::How::Exited, status});
    runner.printText();
  } catch (const ScriptEnded&) {
    status = 0;
    if (tapeWriter) tapeWriter->finish({tapes::TapeEnd::How::Stopped, 0});
  } catch (const ScriptRunner::Error& e) {
    // Returns at once, so after a script error the tape is not finished and no WAV file is
    // written.
    std::cerr << "moldrake-sim: line " << e.line << ": " << e.message << '\n';
    return 2;
  }
  std::cout.flush();
  // Checked only after finish, so that errors from closing the tape count as well. A failure here
  // replaces the game's status and skips the WAV file.
  if (tapeWriter && !tapeWriter->error().empty()) {
    std::cerr << "moldrake-sim: " << tapeWriter->error() << '\n';
    return 2;
  }
  if (!wavFile.empty()) {
    try {
      // The samples are taken from the device itself, so recording a tape makes no difference to
      // where the sound comes from.
      writeWav16Mono(wavFile, device->audioSamples(), HeadlessDevice::kSampleRate);
    } catch (const std::exception& e) {
      std::cerr << "moldrake-sim: " << e.what() << '\n';
      return 2;
    }
  }
  return status;
}
