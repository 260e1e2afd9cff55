#include "panel/play_screen.h"

#include <string>

#include "core/game.h"
#include "present/number_text.h"
#include "present/vector_font.h"

void drawPlayScreen(Game& game) {
  ScreenServices& screen = game.screen;
  // The play screen appears complete at once: everything but colour 0 is black while it is built.
  for (int index = 1; index <= 255; ++index) screen.setPaletteEntry(index, 0);
  screen.loadPicture(game.state.screenFile);
  int x = 250;
  drawText(game.screen, game.font, x, 116, 38, "Delay");
  screen.fillBox(298, 116, 314, 126, 183);
  x = 298;
  drawText(game.screen, game.font, x, 116, 38, std::to_string(game.state.dropDelay));
  x = 214;
  drawText(game.screen, game.font, x, 116, 46, blankedNumber(game.state.level));
  screen.restoreDefaultPalette();
}
