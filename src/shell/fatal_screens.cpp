#include "shell/fatal_screens.h"

#include <string>

#include "core/game.h"

namespace {

constexpr const char* kVgaRequired =
    "MolDrake Requires a VGA (256-color) graphics card to run... sorry.";
constexpr const char* kMissingFiles = "the default directory MUST contain the following files:";
constexpr const char* kProgramError = "Unknown program error code encountered.";

// Ends a fatal screen: the message stays three seconds, then goes to the error stream. The
// reason is shown under it too, for a player started from a desktop, who sees no error stream.
ScreenId endFatal(Game& game, const std::string& message) {
  game.fatalMessage = message;
  if (!game.lastError.empty()) game.screen.noteText(game.lastError);
  return ScreenId::FatalPause;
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
  // Pointers spare a copy of each name; the strings belong to the game's state, which outlives the
  // loop.
  for (const std::string* name : {&s.blocksFile, &s.screenFile, &s.fontFile, &s.instructFile}) {
    game.screen.printLine(*name);
  }
  // The same names are joined into one line, since the report on the error stream is a single
  // line.
  return endFatal(game, std::string(kMissingFiles) + " " + s.blocksFile + ", " + s.screenFile +
                            ", " + s.fontFile + ", " + s.instructFile);
}

ScreenId showProgramError(Game& game) {
  // Unlike the other two fatal screens, this one sets text mode itself before it prints.
  game.screen.setTextMode();
  game.screen.clearText();
  game.screen.locateRow(14);
  game.screen.printLine(kProgramError);
  game.screen.printLine("");
  return endFatal(game, kProgramError);
}

ScreenId fatalPause(Game& game) {
  // A window closed during this wait leads to FatalReport as well, through afterClose, so the
  // report is not lost.
  game.screen.waitFor(3.0f);
  return ScreenId::FatalReport;
}

ScreenId fatalReport(Game& game) {
  // The screen is cleared, so the reason goes to the error stream as well.
  game.screen.clearText();
  std::string line = "moldrake: " + game.fatalMessage;
  // lastError holds the text of the exception that led to a guard's screen, and is added in
  // brackets after the message.
  if (!game.lastError.empty()) line += " (" + game.lastError + ")";
  game.screen.reportError(line);
  game.exitStatus = 1;
  return ScreenId::End;
}

namespace {

void showClosingText(Game& game) {
  game.screen.setTextMode();
  game.screen.clearText();
  game.screen.locateRow(14);
  game.screen.printLine("Thanks for playing MolDrake!");
  game.screen.printLine("");
  game.exitStatus = 0;
}

}  // namespace

ScreenId exitGame(Game& game) {
  showClosingText(game);
  return ScreenId::ClosingPause;
}

ScreenId closingPause(Game& game) {
  // 45 waits of 0.02 s make 0.9 s in all.
  for (int i = 0; i < 45; ++i) game.screen.waitFor(0.02f);
  return ScreenId::End;
}

ScreenId leaveAtOnce(Game& game) {
  // A player who closed the window wants the program gone: no pause.
  showClosingText(game);
  return ScreenId::End;
}
