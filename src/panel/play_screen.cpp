/*
 * Draws the play screen and refreshes the numbers on its panel from the game state. drawPlayScreen
 * puts up the picture with the delay and level, but not the score; a caller that wants it shown
 * calls drawScoreBox afterwards. The box functions clear before they write, so a shorter number
 * leaves no digits of a longer one behind.
 */
#include "panel/play_screen.h"

#include <string>

#include "core/game.h"
#include "present/colours.h"
#include "present/number_text.h"
#include "present/places.h"
#include "present/vector_font.h"

namespace {

void fillPanelBox(Game& game, const place::Rect& box) {
  game.screen.fillBox(box.x1, box.y1, box.x2, box.y2, colour::kPanel);
}

// Does not clear first, so the box must be clean: either fresh from the picture or just filled by
// drawLevelBox.
void writeLevel(Game& game) {
  int x = place::kNumberX;
  drawText(game.screen, game.font, x, place::kLevelBox.y1, colour::kLevelText,
           blankedNumber(game.state.level));
}

}  // namespace

void drawPlayScreen(Game& game) {
  ScreenServices& screen = game.screen;
  // The play screen appears complete at once: everything but colour 0 is black while it is built.
  for (int index = 1; index <= 255; ++index) screen.setPaletteEntry(index, 0);
  screen.loadPicture(game.state.screenFile);
  int x = place::kDelayLabelX;
  // The label is written only here; later calls of drawDelayBox renew just the number.
  drawText(game.screen, game.font, x, place::kDelayBox.y1, colour::kDelayText, "Delay");
  drawDelayBox(game);
  // The picture supplies the level box; only the number is written.
  writeLevel(game);
  screen.restoreDefaultPalette();
}

void drawScoreBox(Game& game) {
  fillPanelBox(game, place::kScoreBox);
  int x = place::kNumberX;
  drawText(game.screen, game.font, x, place::kScoreBox.y1, colour::kScoreText,
           blankedNumber(game.state.score));
}

void drawLevelBox(Game& game) {
  fillPanelBox(game, place::kLevelBox);
  writeLevel(game);
}

// Unlike the score and level, the number starts at the box's own left edge and is plain digits, so
// a delay of 0 reads "0".
void drawDelayBox(Game& game) {
  fillPanelBox(game, place::kDelayBox);
  int x = place::kDelayBox.x1;
  drawText(game.screen, game.font, x, place::kDelayBox.y1, colour::kDelayText,
           std::to_string(game.state.dropDelay));
}
