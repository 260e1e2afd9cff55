#include "panel/play_screen.h"

#include <string>

#include "core/game.h"
#include "present/number_text.h"
#include "present/vector_font.h"

namespace {

constexpr int kPanelColour = 183;

void writeLevel(Game& game) {
  int x = 214;
  drawText(game.screen, game.font, x, 116, 46, blankedNumber(game.state.level));
}

}  // namespace

void drawPlayScreen(Game& game) {
  ScreenServices& screen = game.screen;
  // The play screen appears complete at once: everything but colour 0 is black while it is built.
  for (int index = 1; index <= 255; ++index) screen.setPaletteEntry(index, 0);
  screen.loadPicture(game.state.screenFile);
  int x = 250;
  drawText(game.screen, game.font, x, 116, 38, "Delay");
  drawDelayBox(game);
  // The picture supplies the level box; only the number is written.
  writeLevel(game);
  screen.restoreDefaultPalette();
}

void drawScoreBox(Game& game) {
  game.screen.fillBox(222, 106, 302, 114, kPanelColour);
  int x = 214;
  drawText(game.screen, game.font, x, 106, 44, blankedNumber(game.state.score));
}

void drawLevelBox(Game& game) {
  game.screen.fillBox(222, 116, 242, 124, kPanelColour);
  writeLevel(game);
}

void drawDelayBox(Game& game) {
  game.screen.fillBox(298, 116, 314, 126, kPanelColour);
  int x = 298;
  drawText(game.screen, game.font, x, 116, 38, std::to_string(game.state.dropDelay));
}
