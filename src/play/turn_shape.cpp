/*
 * Turns the piece by changing the state first, then testing the new placement against the screen's
 * pixels. The old image must be erased before that test, or the piece would block itself. Success
 * records and draws the placement; refusal returns with the piece erased.
 */
#include "play/turn_shape.h"

#include "core/game.h"
#include "play/piece_tables.h"
#include "play/shape_drawing.h"
#include "present/places.h"

void turnShape(Game& game) {
  GameState& s = game.state;
  s.rotation = s.rotation % 4 + 1;
  eraseShape(game, s.prevX, s.prevY, s.prevRotation);
  const int savedX = s.pieceX;
  while (s.pieceX > place::kWellLastColumn - rightExtent(s.pieceType, s.rotation)) s.pieceX -= 10;
  // The long shape standing up is lifted a row; a refused turn keeps the lift.
  if (s.pieceType == 7 && (s.rotation == 2 || s.rotation == 4)) {
    s.pieceY -= 10;
    if (s.pieceY < 0) s.pieceY = 0;
  }
  // A long shape at 65 is first lifted to 55, then lands on 60.
  if (s.pieceY % 10 != 0) s.pieceY += 5;  // down onto the row grid

  bool blocked = false;
  for (int n = 1; n <= 4; ++n) {
    const Offset cell = cellOffsets(s.pieceType, s.rotation, n);
    if (s.pieceY + cell.y < kScreenHeight &&
        game.screen.readPixel(s.pieceX + cell.x, s.pieceY + cell.y) > 0)
      blocked = true;
  }
  if (blocked) {
    // Steps back one turn: 3 becomes 2, and 1 wraps to 4.
    s.rotation = (s.rotation + 2) % 4 + 1;
    s.pieceX = savedX;
    return;
  }
  s.prevX = s.pieceX;
  s.prevY = s.pieceY;
  s.prevRotation = s.rotation;
  drawShape(game, s.pieceX, s.pieceY, s.rotation);
}
