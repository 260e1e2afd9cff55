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
#include "platform/wav_writer.h"
#include "script_runner.h"
#include "shell/program.h"

namespace {

constexpr const char* kUsage =
    "usage: moldrake-sim [--seed N] [--start HH:MM:SS] [--wav FILE] [--no-display] SCRIPT\n";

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
    } else if (scriptName.empty() && (arg == "-" || arg.rfind("--", 0) != 0)) {
      scriptName = arg;
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (scriptName.empty()) return std::cerr << kUsage, 2;

  std::ifstream scriptFile;
  if (scriptName != "-") {
    scriptFile.open(scriptName);
    if (!scriptFile) return std::cerr << "moldrake-sim: " << scriptName << ": cannot be read\n", 2;
  }
  std::istream& script = scriptName == "-" ? std::cin : scriptFile;

  auto device = std::make_unique<HeadlessDevice>(options);
  device->captureAudio(!wavFile.empty());
  auto screen = std::make_unique<ScreenServices>(*device);
  auto game = std::make_unique<Game>(*screen);
  const char stackBase = 0;
  ScriptRunner runner(script, std::cout, *device, *game, &stackBase);

  int status = 0;
  try {
    runner.runUntilWait();
    status = runScreens(*game);
    runner.printText();
  } catch (const ScriptEnded&) {
    status = 0;
  } catch (const ScriptRunner::Error& e) {
    std::cerr << "moldrake-sim: line " << e.line << ": " << e.message << '\n';
    return 2;
  }
  std::cout.flush();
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
