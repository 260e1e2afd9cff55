/*
 * Adds the table offsets of the current piece type's four cells to an origin and paints or erases
 * there. Placement comes from the arguments, not the state, so a caller can erase the old
 * placement before drawing the new one.
 */
#include "play/shape_drawing.h"

#include "core/game.h"
#include "play/piece_tables.h"
#include "present/block_sprites.h"

void drawShape(Game& game, int x, int y, int rotation) {
  const int shape = game.state.pieceType;
  for (int n = 1; n <= 4; ++n) {
    const Offset cell = cellOffsets(shape, rotation, n);
    paintShapeCell(game.screen, game.sprites, shape, n,
                   {game.state.specialCell, game.state.specialKind}, x + cell.x, y + cell.y);
  }
}

void eraseShape(Game& game, int x, int y, int rotation) {
  const int shape = game.state.pieceType;
  for (int n = 1; n <= 4; ++n) {
    const Offset cell = cellOffsets(shape, rotation, n);
    eraseCell(game.screen, game.sprites, x + cell.x, y + cell.y);
  }
}
