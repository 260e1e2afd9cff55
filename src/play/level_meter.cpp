/*
 * Moves the level meter one 10-pixel step per cleared row and, once it is full, empties it and
 * raises the level if enough rows have been cleared. levelUp runs inside advanceMeter's loop and
 * puts meterY back to the bottom, so the remaining rows of the same landing count towards the next
 * filling.
 */
#include "play/level_meter.h"

#include <string>

#include "core/game.h"
#include "present/colours.h"
#include "present/number_text.h"
#include "present/places.h"
#include "present/vector_font.h"

void advanceMeter(Game& game) {
  GameState& s = game.state;
  // The loop below runs its body before testing, so a landing without cleared rows has to leave
  // here.
  if (s.rowsCleared < 1) return;
  do {
    game.screen.putImage(place::kMeterX, s.meterY, game.sprites.meterImage);
    s.meterY -= 10;
    // Counted before levelUp, which decides on the level from this total.
    s.rowsTotal += 1;
    if (s.meterY <= place::kMeterFullY) levelUp(game);
    s.rowsCleared -= 1;
  } while (s.rowsCleared > 0);
}

void levelUp(Game& game) {
  GameState& s = game.state;
  game.screen.waitFor(0.1f);
  for (int y = place::kMeterTopY; y <= place::kMeterBottomY; y += 10) {
    // Two steps share an octave: offsets 0 and 10 give 6, offsets 20 and 30 give 5.
    const int octave = 6 - (y - place::kMeterTopY) / 20;
    if (s.soundOn == 1) {
      std::string tune = "o";  // the octave is one digit, 6 down to 0
      tune += static_cast<char>('0' + octave);
      tune += "cegb";
      game.screen.playTune(tune);
    }
    game.screen.fillBox(place::kMeterX, y, place::kMeterStepRight, y + 9, colour::kPanel);
    game.screen.waitFor(0.03f);
  }
  s.meterY = place::kMeterBottomY;
  // A game started above level 1 keeps its level until the rows cleared reach it.
  if (s.rowsTotal / 14 + 1 > s.level) {
    // At 28 rows, 28 / 14 + 1 = 3, so level 2 rises to 3; a game started at level 5 waits for 70
    // rows, where the result is 6.
    s.level += 1;
    const place::Rect& clear = place::kLevelUpClear;
    game.screen.fillBox(clear.x1, clear.y1, clear.x2, clear.y2, colour::kPanel);
    int x = place::kNumberX;
    drawText(game.screen, game.font, x, place::kLevelBox.y1, colour::kLevelText,
             blankedNumber(s.level));
  }
}
