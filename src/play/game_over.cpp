/*
 * Paints the well over in pairs of 10-pixel columns, each pair going through two colours and
 * ending in 0, the value the landing code reads as unoccupied.
 */
#include "play/game_over.h"

#include "core/game.h"
#include "present/colours.h"
#include "present/places.h"

ScreenId gameOverWipe(Game& game) {
  // Column pairs close in from both walls and meet in the middle.
  const place::Rect& well = place::kWell;
  for (int x = well.x1; x < (well.x1 + well.x2 + 1) / 2; x += 10) {
    // The two positions always add up to the same sum, so the first step pairs the first column
    // with the last and each later step brings both 10 pixels inward.
    const int mirrorX = well.x1 + place::kWellLastColumn - x;
    if (game.state.soundOn == 1) game.screen.playTune("t205l43o2gap63ep63ft255l63");
    for (const int colour : {colour::kWipeBright, colour::kWipeDark, 0}) {
      game.screen.fillBox(x, well.y1, x + 9, well.y2, colour);
      game.screen.fillBox(mirrorX, well.y1, mirrorX + 9, well.y2, colour);
      game.screen.waitFor(0.01f);
    }
  }
  return ScreenId::ShowGameOver;
}
