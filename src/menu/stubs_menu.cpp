// Temporary stand-ins until the menu subsystem lands; delete this file when replacing them.
#include "menu/instructions.h"
#include "menu/main_menu.h"
#include "menu/settings.h"
#include "shell/game.h"

Screen drawMainMenu(Game&) { return Screen::RunMainMenu; }
Screen runMainMenu(Game& game) {
  game.screen.waitKey();
  return Screen::ExitGame;
}
Screen startNewGame(Game&) { return Screen::PlayGame; }
Screen setSpeed(Game&) { return Screen::RunMainMenu; }
Screen setLevel(Game&) { return Screen::RunMainMenu; }
Screen showInstructions(Game&) { return Screen::ShowGameOver; }
