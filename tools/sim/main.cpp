// moldrake-sim: runs the real program on the headless device, driven by a script.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/control_flow.h"
#include "platform/headless/headless_device.h"
#include "platform/tape/recording_device.h"
#include "platform/wav_writer.h"
#include "script_runner.h"
#include "shell/program.h"
#include "tape_runs.h"

namespace {

constexpr const char* kUsage =
    "usage: moldrake-sim [--seed N] [--start HH:MM:SS] [--wav FILE] [--no-display] [--record FILE]"
    " SCRIPT\n"
    "       moldrake-sim --replay FILE [--every-frame]\n";

std::optional<std::int64_t> parseTimeOfDay(const std::string& text) {
  int h = 0, m = 0, s = 0;
  char extra = 0;
  if (std::sscanf(text.c_str(), "%2d:%2d:%2d%c", &h, &m, &s, &extra) != 3) return std::nullopt;
  if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59) return std::nullopt;
  return ((h * 60LL + m) * 60 + s) * 1000000;
}

std::optional<std::uint64_t> parseSeed(const std::string& text) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 19) {
    return std::nullopt;
  }
  return std::stoull(text);
}

}  // namespace

int main(int argc, char** argv) {
  HeadlessDevice::Options options;
  std::string wavFile;
  std::string scriptName;
  std::string recordFile, replayFile;
  bool everyFrame = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--seed" && hasValue) {
      options.seed = parseSeed(argv[++i]);
      if (!options.seed) return std::cerr << "moldrake-sim: --seed takes a whole number\n", 2;
    } else if (arg == "--start" && hasValue) {
      auto start = parseTimeOfDay(argv[++i]);
      if (!start) return std::cerr << "moldrake-sim: --start takes HH:MM:SS\n", 2;
      options.startOfDayMicros = *start;
    } else if (arg == "--no-display") {
      options.graphicsAvailable = false;
    } else if (arg == "--wav" && hasValue) {
      wavFile = argv[++i];
    } else if (arg == "--record" && hasValue) {
      recordFile = argv[++i];
    } else if (arg == "--replay" && hasValue) {
      replayFile = argv[++i];
    } else if (arg == "--every-frame") {
      everyFrame = true;
    } else if (scriptName.empty() && (arg == "-" || arg.rfind("--", 0) != 0)) {
      scriptName = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (!replayFile.empty()) {
    // The tape holds the seed, the start time, the display and the files.
    if (argc != (everyFrame ? 4 : 3)) return std::cerr << kUsage, 2;
    return replayTape(replayFile, everyFrame);
  }
  if (scriptName.empty() || everyFrame) return std::cerr << kUsage, 2;

  std::ifstream scriptFile;
  if (scriptName != "-") {
    scriptFile.open(scriptName);
    if (!scriptFile) return std::cerr << "moldrake-sim: " << scriptName << ": cannot be read\n", 2;
  }
  std::istream& script = scriptName == "-" ? std::cin : scriptFile;

  auto device = std::make_unique<HeadlessDevice>(options);
  device->captureAudio(!wavFile.empty());
  std::unique_ptr<TapeWriter> tapeWriter;
  std::unique_ptr<RecordingDevice> recorder;
  if (!recordFile.empty()) {
    try {
      tapeWriter = std::make_unique<TapeWriter>(recordFile, RecordingDevice::headerFor(*device));
    } catch (const std::exception& e) {
      return std::cerr << "moldrake-sim: " << e.what() << '\n', 2;
    }
    recorder = std::make_unique<RecordingDevice>(*device, *tapeWriter);
  }
  auto screen =
      std::make_unique<ScreenServices>(recorder ? *recorder : static_cast<Device&>(*device));
  auto game = std::make_unique<Game>(*screen);
  const char stackBase = 0;
  ScriptRunner runner(script, std::cout, *device, *game, &stackBase);

  int status = 0;
  try {
    runner.runUntilWait();
    status = runScreens(*game);
    if (tapeWriter) tapeWriter->finish({tape::TapeEnd::How::Exited, status});
    runner.printText();
  } catch (const ScriptEnded&) {
    status = 0;
    if (tapeWriter) tapeWriter->finish({tape::TapeEnd::How::Stopped, 0});
  } catch (const ScriptRunner::Error& e) {
    std::cerr << "moldrake-sim: line " << e.line << ": " << e.message << '\n';
    return 2;
  }
  std::cout.flush();
  if (tapeWriter && !tapeWriter->error().empty()) {
    std::cerr << "moldrake-sim: " << tapeWriter->error() << '\n';
    return 2;
  }
  if (!wavFile.empty()) {
    try {
      writeWav16Mono(wavFile, device->audioSamples(), HeadlessDevice::kSampleRate);
    } catch (const std::exception& e) {
      std::cerr << "moldrake-sim: " << e.what() << '\n';
      return 2;
    }
  }
  return status;
}
