// moldrake-sim: runs the real program on the headless device, driven by a script.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli/command_line.h"
#include "cli/data_folder_option.h"
#include "files/file_places.h"
#include "files/process.h"
#include "files/utf8_path.h"
#include "headless/headless_device.h"
#include "machine/control_flow.h"
#include "machine/daily_seed.h"
#include "program_version.h"
#include "runner/runner_scores.h"
#include "runner/script_runner.h"
#include "runner/tape_runs.h"
#include "runner/tape_verify.h"
#include "runner/temporary_table.h"
#include "runner/wav_writer.h"
#include "shell/program.h"
#include "tapes/recording_device.h"

namespace fs = std::filesystem;

namespace runner {

namespace {

// The largest seed --seed takes: any of 19 digits.
constexpr std::uint64_t kLargestSeed = 9'999'999'999'999'999'999u;

std::optional<std::int64_t> parseTimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &extra) != 3) return std::nullopt;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  return ((h * 60LL + m) * 60 + s) * 1000000;
}

// What the command line asks of the runner.
struct Options {
  HeadlessDevice::Options device;
  std::optional<std::uint64_t> seed;  // the run's, not the device's: it enters the random source
  std::string wavFile;
  std::string scriptName;
  std::optional<std::string> dataFolder;
  std::optional<std::string> scoresFile;
  std::string recordFile, replayFile, verifyFile;
  bool everyFrame = false;
  bool keep = false;  // the table's temporary folder stays after the run
  bool json = false;
  int scriptOptions = 0;  // options of a scripted run, which a replay or a verify does not take
};

using Take = std::function<std::string(const std::string& value)>;

// An option of a scripted run: `take` as given, and counted when it takes its value.
Take ofScript(Options& options, Take take) {
  return [&options, take = std::move(take)](const std::string& value) {
    std::string why = take(value);
    if (why.empty()) ++options.scriptOptions;
    return why;
  };
}

Take into(std::string& file) {
  return [&file](const std::string& value) {
    file = value;
    return std::string();
  };
}

Take setting(bool& flag, bool to) {
  return [&flag, to](const std::string&) {
    flag = to;
    return std::string();
  };
}

cli::CommandLine commandLine(Options& o) {
  Take seed = [&o](const std::string& v) -> std::string {
    o.seed = cli::wholeNumber(v, 0, kLargestSeed);
    return o.seed ? "" : "--seed takes a whole number";
  };
  Take daily = [&o](const std::string& v) -> std::string {
    const auto date = parseDate(v);
    if (!date) return "--daily takes a date, YYYY-MM-DD";
    o.seed = dailySeed(*date);
    return "";
  };
  Take start = [&o](const std::string& v) -> std::string {
    const auto micros = parseTimeOfDay(v);
    if (!micros) return "--start takes HH:MM:SS";
    o.device.startOfDayMicros = *micros;
    return "";
  };
  Take scores = [&o](const std::string& v) -> std::string {
    if (v.empty() || fs::path(v).filename().empty()) return "--scores takes a file";
    o.scoresFile = v;
    return "";
  };
  return {
      "moldrake-sim",
      kProgramVersion,
      "Plays the game on a headless device, driven by the lines of SCRIPT (- for standard input).",
      {{"--seed", "N", "seed the random source with N instead of the clock", ofScript(o, seed),
        false, "seed"},
       {"--daily", "YYYY-MM-DD", "seed the random source with that day's seed (the daily game)",
        ofScript(o, daily), false, "seed"},
       {"--start", "HH:MM:SS", "the time of day the virtual clock starts at (12:00:00)",
        ofScript(o, start)},
       {"--wav", "FILE", "write what the speaker played to FILE as 16-bit mono 44100 Hz WAV",
        ofScript(o, into(o.wavFile))},
       {"--no-display", "", "run as on a machine with no graphics screen",
        ofScript(o, setting(o.device.graphicsAvailable, false))},
       cli::dataFolderOption(o.dataFolder),
       {"--scores", "FILE",
        "keep the table in FILE (else beside the data files, or in a temporary folder)",
        ofScript(o, scores)},
       {"--keep", "", "leave the table's temporary folder after the run (it goes by default)",
        ofScript(o, setting(o.keep, true))},
       {"--record", "FILE", "record this run to the tape FILE", ofScript(o, into(o.recordFile))},
       {"--replay", "FILE", "replay the tape FILE as fast as it can, instead of a script",
        into(o.replayFile)},
       {"--every-frame", "", "with --replay: print the digest of every frame presented",
        setting(o.everyFrame, true)},
       {"--verify", "FILE",
        "replay the tape FILE as a board does and print the runs it would list, one a line: "
        "NAME|SCORE|LEVEL|ROWS|GAME SECONDS|DAILY DATE or -",
        into(o.verifyFile)},
       {"--json", "", "with --verify: print the verdict as one JSON object",
        setting(o.json, true)}},
      "SCRIPT",
      [&o](const std::string& operand) { o.scriptName = operand; },
      true};
}

// Why the options asked for do not go together, or "" when they do.
std::string wrongMix(const Options& o) {
  if (o.json && o.verifyFile.empty()) return "--json needs --verify";
  if (!o.verifyFile.empty() &&
      (o.scriptOptions != 0 || !o.scriptName.empty() || !o.replayFile.empty() || o.everyFrame)) {
    return "--verify takes no SCRIPT, no --replay and no options of a script";
  }
  // The tape holds the seed, the start time, the display and the files' answers.
  if (!o.replayFile.empty() && (o.scriptOptions != 0 || !o.scriptName.empty()))
    return "--replay takes no SCRIPT and no options of a script";
  if (o.everyFrame && o.replayFile.empty()) return "--every-frame needs --replay";
  return "";
}

// Plays `script` on the headless device, recording the tape and the sound when asked; stackBase
// is an address in main's frame, for the script's `stats`.
int playScript(std::istream& script, const Options& o, const char* stackBase) {
  auto device = std::make_unique<HeadlessDevice>(o.device);
  device->captureAudio(!o.wavFile.empty());
  std::unique_ptr<tapes::TapeWriter> tapeWriter;
  std::unique_ptr<tapes::RecordingDevice> recorder;
  if (!o.recordFile.empty()) {
    try {
      tapeWriter = std::make_unique<tapes::TapeWriter>(
          pathFromUtf8(o.recordFile), tapes::RecordingDevice::headerFor(*device, o.seed));
    } catch (const std::exception& e) {
      return std::cerr << "moldrake-sim: " << e.what() << '\n', 2;
    }
    recorder = std::make_unique<tapes::RecordingDevice>(*device, *tapeWriter);
  }
  auto screen = std::make_unique<ScreenServices>(
      recorder ? *recorder : static_cast<Device&>(*device), o.seed);
  auto game = std::make_unique<Game>(*screen);
  ScriptRunner runner(script, std::cout, *device, *game, stackBase);

  int status = 0;
  try {
    runner.runUntilWait();
    status = runScreens(*game);
    if (tapeWriter) tapeWriter->finish({tapes::TapeEnd::How::Exited, status});
    runner.printText();
  } catch (const ScriptEnded&) {
    status = 0;
    if (tapeWriter) tapeWriter->finish({tapes::TapeEnd::How::Stopped, 0});
  } catch (const ScriptRunner::Error& e) {
    std::cerr << "moldrake-sim: line " << e.line << ": " << e.message << '\n';
    return 2;
  }
  std::cout.flush();
  if (tapeWriter && !tapeWriter->error().empty()) {
    std::cerr << "moldrake-sim: " << tapeWriter->error() << '\n';
    return 2;
  }
  if (!o.wavFile.empty()) {
    try {
      writeWav16Mono(pathFromUtf8(o.wavFile), device->audioSamples(), HeadlessDevice::kSampleRate);
    } catch (const std::exception& e) {
      std::cerr << "moldrake-sim: " << e.what() << '\n';
      return 2;
    }
  }
  return status;
}

// The script from its file or standard input ("-"), with the table placed where it is asked.
int runScript(Options& o, const char* stackBase) {
  std::ifstream scriptFile;
  if (o.scriptName != "-") {
    scriptFile.open(pathFromUtf8(o.scriptName));
    if (!scriptFile)
      return std::cerr << "moldrake-sim: " << o.scriptName << ": cannot be read\n", 2;
  }
  const RunnerScores scores =
      placeRunnerScores(o.device.files, o.scoresFile, o.dataFolder.has_value(), o.keep);
  std::optional<TemporaryTable> removal;
  if (scores.temporaryFolder) removal.emplace(*scores.temporaryFolder);
  // A score folder that cannot be had (no home, no temporary folder) is the score file's failure,
  // shown by the game as its program error.
  if (!scores.line.empty()) std::cerr << scores.line << '\n';
  return playScript(o.scriptName == "-" ? std::cin : scriptFile, o, stackBase);
}

// A tape verified or replayed, or a script played, as the command line asks.
int run(const cli::CommandLine& line, Options& o, const char* stackBase) {
  o.device.files = findFilePlaces(o.dataFolder);
  const std::string wrong = wrongMix(o);
  if (!wrong.empty()) return std::cerr << cli::wrongUse(line, wrong) << '\n', 2;
  if (!o.verifyFile.empty()) return verifyTapeFile(o.verifyFile, o.json, o.device.files);
  if (!o.replayFile.empty()) return replayTape(o.replayFile, o.everyFrame, o.device.files);
  if (o.scriptName.empty()) return std::cerr << cli::usageLine(line) << '\n', 2;
  return runScript(o, stackBase);
}

}  // namespace

}  // namespace runner

int main(int argc, char** argv) {
  // What it writes (the text screens, the frames' digests, its errors) is compared byte for byte.
  keepStandardStreamsBinary();
  const ProgramArguments arguments(argc, argv);
  runner::Options options;
  const cli::CommandLine line = runner::commandLine(options);
  const cli::CommandOutcome outcome =
      cli::readCommandLine(line, arguments.count(), arguments.values(), std::cout, std::cerr);
  if (!outcome.run) return outcome.status;
  const char stackBase = 0;
  return runner::run(line, options, &stackBase);
}
