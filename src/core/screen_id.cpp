/*
 * Maps a screen id to a fixed text through one switch, with no state. The texts are string
 * literals, so the pointer stays valid for the whole run and the caller must not free it.
 */
#include "core/screen_id.h"

const char* screenName(Screen screen) {
  switch (screen) {
    case Screen::Startup:
      return "startup";
    case Screen::ShowMissingFiles:
      return "showMissingFiles";
    case Screen::ShowVgaRequired:
      return "showVgaRequired";
    case Screen::ShowProgramError:
      return "showProgramError";
    case Screen::GameOverWipe:
      return "gameOverWipe";
    case Screen::ShowGameOver:
      return "showGameOver";
    case Screen::ShowScoreboard:
      return "showScoreboard";
    case Screen::ShowScoreTable:
      return "showScoreTable";
    case Screen::DrawMainMenu:
      return "drawMainMenu";
    case Screen::RunMainMenu:
      return "runMainMenu";
    case Screen::SetLevel:
      return "setLevel";
    case Screen::SetSpeed:
      return "setSpeed";
    case Screen::ShowInstructions:
      return "showInstructions";
    case Screen::StartNewGame:
      return "startNewGame";
    case Screen::PlayGame:
      return "playGame";
    case Screen::ShapeStart:
      return "shapeStart";
    case Screen::ExitGame:
      return "exitGame";
    case Screen::End:
      return "end";
  }
  // Reached only by a value with no case above. The switch has no default, so a compiler can warn
  // when an enumerator lacks a case.
  return "unknown";
}
