/*
 * Settles the outcome of a landing, using the screen itself as the record of the well: a cell is
 * occupied when its top-left pixel is not 0. resolveLanding resets the position, clears full rows
 * from the top down, promotes the waiting shape, then scores and moves the meter. Those last two
 * come in that order because the meter may raise the level, and the landing is scored at the level
 * it was played on.
 */
#include "play/resolve_landing.h"

#include "core/game.h"
#include "play/level_meter.h"
#include "play/random_shape.h"
#include "present/colours.h"
#include "present/places.h"

namespace {

struct RowScan {
  int occupied = 0;
  int pairX = -1;  // the rightmost pair of the row, -1 when it holds none
};

RowScan scanRow(Game& game, int y) {
  RowScan scan;
  for (int x = place::kWell.x1; x <= place::kWellLastColumn; x += 10) {
    if (game.screen.readPixel(x, y) > 0) ++scan.occupied;
    // The last column pairs with the first pixel right of the well.
    if (game.screen.readPixel(x, y) == colour::kPair &&
        game.screen.readPixel(x + 10, y) == colour::kPair)
      scan.pairX = x;
  }
  return scan;
}

void clearRow(Game& game, int y) {
  if (game.state.soundOn == 1) game.screen.playTune("o5eco4eco3eco2eco1eco0ec");
  const place::Rect& well = place::kWell;
  game.screen.fillBox(well.x1, y, well.x2, y + 9, colour::kFlashBright);
  game.screen.waitFor(0.02f);
  game.screen.fillBox(well.x1, y, well.x2, y + 9, colour::kFlashDark);
  game.screen.waitFor(0.02f);
  game.screen.fillBox(well.x1, y, well.x2, y + 9, 0);
  // Everything above the row comes down by one row and covers it.
  if (y > 0) {
    // The band ends on the pixel line just above the row, so drawn 10 pixels lower its last line
    // falls on the cleared row's last line.
    game.bandBuffer = game.screen.captureImage(well.x1, well.y1, well.x2, y - 1);
    game.screen.putImage(well.x1, well.y1 + 10, game.bandBuffer);
  }
}

// Rolls 1 to 15 and turns anything above the limit into 0, no special cell; a limit of 3 gives 3
// chances in 15. The cell number is drawn only for a nonzero kind, so the caller must have zeroed
// nextSpecialCell beforehand.
void rollNextSpecialCell(Game& game) {
  GameState& s = game.state;
  int kind = static_cast<int>(game.screen.randomUnit() * 15.0f) + 1;
  if (kind > s.specialKindLimit) kind = 0;
  s.nextSpecialKind = kind;
  if (kind != 0) s.nextSpecialCell = static_cast<int>(game.screen.randomUnit() * 4.0f) + 1;
}

}  // namespace

int rowBonus(int fullRows) {
  switch (fullRows) {
    case 1:
      return 40;
    case 2:
      return 70;
    case 3:
      return 110;
    case 4:
      return 200;
    default:
      return 0;
  }
}

// The bonus drops its fraction before it is multiplied, and 10 per level is added once, however
// many rows were cleared. A drop bonus of 3.8 at level 2 with two full rows, one holding a pair,
// gives 3 * 2 = 6, plus 70 + 20, makes 96, doubled to 192.
int landingPoints(float dropBonus, int level, int fullRows, int pairRows) {
  int points = static_cast<int>(dropBonus) * level;
  const int bonus = rowBonus(fullRows);
  if (bonus > 0) points += bonus + 10 * level;
  return points * (1 + pairRows);
}

void pairEffect(Game& game, int x, int y) {
  if (game.state.soundOn == 1) game.screen.playTune("o5cdefgab");
  for (int k = 0; k <= 4; k += 2) {
    game.screen.drawBox(x, y + k, x + 19, y + 9 - k, colour::kPairOutline);
    game.screen.waitFor(0.01f);
  }
}

void resolveLanding(Game& game) {
  GameState& s = game.state;
  // Drawn before the special cell's rolls; moving it would change which shapes a given random
  // sequence produces.
  const int newShape = randomShape(game);
  s.pieceX = place::kSpawnX;
  s.pieceY = place::kSpawnY;
  s.prevX = place::kSpawnX;
  s.prevY = place::kSpawnY;
  s.rotation = 1;
  s.prevRotation = 1;

  // Rows below a cleared row never move and the rows above it were found not full, so one scan
  // from the top finds every full row once.
  int fullRows = 0;
  int pairRows = 0;
  for (int y = place::kWell.y1; y <= place::kWellLastRow; y += 10) {
    const RowScan scan = scanRow(game, y);
    if (scan.occupied != 12) continue;
    if (scan.pairX >= 0) {
      // Has to come before clearRow, which paints over the pair's cells.
      pairEffect(game, scan.pairX, y);
      ++pairRows;
    }
    clearRow(game, y);
    ++fullRows;
  }

  // Handed to advanceMeter below, which counts it back down to 0.
  s.rowsCleared = fullRows;
  if (fullRows == 4 && s.soundOn == 1)
    game.screen.playTune("o4t240l40ccco3dddo2eeeo4gggo5ffft255l63");

  // The waiting values move to the falling shape before the roll below overwrites them.
  s.pieceType = s.nextPiece;
  s.nextPiece = newShape;
  s.specialKind = s.nextSpecialKind;
  s.specialCell = s.nextSpecialCell;
  s.nextSpecialKind = 0;
  s.nextSpecialCell = 0;
  rollNextSpecialCell(game);

  s.score += landingPoints(s.dropBonus, s.level, fullRows, pairRows);
  advanceMeter(game);
}
