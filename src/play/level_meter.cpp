#include "play/level_meter.h"

#include <string>

#include "core/game.h"
#include "present/number_text.h"
#include "present/vector_font.h"

void advanceMeter(Game& game) {
  GameState& s = game.state;
  if (s.rowsCleared < 1) return;
  do {
    game.screen.putImage(6, s.meterY, game.sprites.meterImage);
    s.meterY -= 10;
    s.rowsTotal += 1;
    if (s.meterY <= 40) levelUp(game);
    s.rowsCleared -= 1;
  } while (s.rowsCleared > 0);
}

void levelUp(Game& game) {
  GameState& s = game.state;
  game.screen.waitFor(0.1f);
  for (int y = 50; y <= 180; y += 10) {
    const int octave = 6 - (y - 50) / 20;
    if (s.soundOn == 1) {
      std::string tune = "o";  // the octave is one digit, 6 down to 0
      tune += static_cast<char>('0' + octave);
      tune += "cegb";
      game.screen.playTune(tune);
    }
    game.screen.fillBox(6, y, 45, y + 9, 183);
    game.screen.waitFor(0.03f);
  }
  s.meterY = 180;
  // A game started above level 1 keeps its level until the rows cleared reach it.
  if (s.rowsTotal / 14 + 1 > s.level) {
    s.level += 1;
    game.screen.fillBox(214, 116, 240, 124, 183);
    int x = 214;
    drawText(game.screen, game.font, x, 116, 46, blankedNumber(s.level));
  }
}
