#include "menu/instructions.h"

#include "core/game.h"
#include "panel/play_screen.h"

ScreenId showInstructions(Game& game) {
  ScreenServices& screen = game.screen;
  GameState& state = game.state;
  // The picture is built while everything but colour 0 is black, then shown at once.
  for (int index = 1; index <= 255; ++index) screen.setPaletteEntry(index, 0);
  screen.loadPicture(state.instructFile);
  screen.restoreDefaultPalette();
  screen.flushKeys();
  screen.waitKey();  // any key, Esc included, only ends this screen
  drawPlayScreen(game);
  // The score box shows the score kept when the table was last left.
  state.score = state.lastScore;
  drawScoreBox(game);
  state.score = 0;
  return ScreenId::ShowGameOver;
}
