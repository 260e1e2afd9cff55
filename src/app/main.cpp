#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "platform/command_line.h"
#include "platform/file_places.h"
#include "platform/sdl/sdl_device.h"
#include "shell/program.h"

// moldrake: the program on the window device, with its files where the command line and the
// install put them.
int main(int argc, char** argv) {
  std::optional<bool> fullScreen;
  std::optional<std::string> dataFolder;
  const auto startFull = [&](bool full) {
    return [&fullScreen, full](const std::string&) {
      fullScreen = full;
      return std::string();
    };
  };
  const CommandLine line{"moldrake",
                         MOLDRAKE_VERSION,
                         "A falling-block puzzle game with gems and bombs.",
                         {{"--fullscreen", "", "start full screen", startFull(true)},
                          {"--window", "", "start in a window", startFull(false)},
                          dataFolderOption(dataFolder)}};
  const CommandOutcome outcome = readCommandLine(line, argc, argv, std::cout, std::cerr);
  if (!outcome.run) return outcome.status;
  FilePlaces places = findFilePlaces(dataFolder);
  if (!places.error.empty()) return std::cerr << "moldrake: " << places.error << '\n', 1;
  SdlDevice device{PosixFiles(std::move(places))};
  if (fullScreen) device.startFullScreen(*fullScreen);
  return runProgram(device);
}
