#include "shell/fatal_screens.h"

#include <string>

#include "core/game.h"
#include "machine/control_flow.h"

namespace {

constexpr const char* kVgaRequired =
    "MolDrake Requires a VGA (256-color) graphics card to run... sorry.";
constexpr const char* kMissingFiles = "the default directory MUST contain the following files:";
constexpr const char* kProgramError = "Unknown program error code encountered.";

// Ends a fatal screen: the screen is cleared, so the reason goes to the error stream as well.
ScreenId endFatal(Game& game, const std::string& message) {
  try {
    game.screen.waitFor(3.0f);
  } catch (const WindowClosed&) {
    // Asked to stop (SIGINT or SIGTERM): the message and its status still go out, at once.
    game.windowClosed = true;
  }
  game.screen.clearText();
  std::string line = "moldrake: " + message;
  if (!game.lastError.empty()) line += " (" + game.lastError + ")";
  game.screen.reportError(line);
  game.exitStatus = 1;
  return ScreenId::End;
}

}  // namespace

ScreenId showVgaRequired(Game& game) {
  game.screen.clearText();
  game.screen.locateRow(10);
  game.screen.printLine(kVgaRequired);
  return endFatal(game, kVgaRequired);
}

ScreenId showMissingFiles(Game& game) {
  const GameState& s = game.state;
  game.screen.clearText();
  game.screen.locateRow(12);
  game.screen.printLine(kMissingFiles);
  for (const std::string* name : {&s.blocksFile, &s.screenFile, &s.fontFile, &s.instructFile}) {
    game.screen.printLine(*name);
  }
  return endFatal(game, std::string(kMissingFiles) + " " + s.blocksFile + ", " + s.screenFile +
                            ", " + s.fontFile + ", " + s.instructFile);
}

ScreenId showProgramError(Game& game) {
  game.screen.setTextMode();
  game.screen.clearText();
  game.screen.locateRow(14);
  game.screen.printLine(kProgramError);
  game.screen.printLine("");
  return endFatal(game, kProgramError);
}

ScreenId exitGame(Game& game) {
  game.screen.setTextMode();
  game.screen.clearText();
  game.screen.locateRow(14);
  game.screen.printLine("Thanks for playing MolDrake!");
  game.screen.printLine("");
  // A player who closed the window wants the program gone: no pause then, and none left once a
  // stop is asked for during it.
  try {
    for (int i = 0; i < 45 && !game.windowClosed; ++i) game.screen.waitFor(0.02f);
  } catch (const WindowClosed&) {
    game.windowClosed = true;
  }
  game.exitStatus = 0;
  return ScreenId::End;
}
