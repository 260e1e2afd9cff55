#include "play/game_over.h"

#include "core/game.h"

ScreenId gameOverWipe(Game& game) {
  // Column pairs close in from both walls and meet in the middle.
  for (int x = 50; x <= 100; x += 10) {
    if (game.state.soundOn == 1) game.screen.playTune("t205l43o2gap63ep63ft255l63");
    for (const int colour : {14, 4, 0}) {
      game.screen.fillBox(x, 0, x + 9, 189, colour);
      game.screen.fillBox(210 - x, 0, 219 - x, 189, colour);
      game.screen.waitFor(0.01f);
    }
  }
  return ScreenId::ShowGameOver;
}
