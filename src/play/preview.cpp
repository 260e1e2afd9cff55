#include "play/preview.h"

#include "core/game.h"
#include "play/piece_tables.h"
#include "present/block_sprites.h"

void drawPreview(Game& game) {
  GameState& s = game.state;
  const int width = rightExtent(s.nextPiece, 1) + 10;
  const int ox = (40 - width) / 2 + 4;
  // The painter draws the special cell of the falling shape; lend it the waiting shape's.
  const int savedKind = s.specialKind;
  const int savedCell = s.specialCell;
  s.specialKind = s.nextSpecialKind;
  s.specialCell = s.nextSpecialCell;
  game.screen.fillBox(4, 16, 44, 36, 183);
  for (int n = 1; n <= 4; ++n) {
    const Offset cell = cellOffsets(s.nextPiece, 1, n);
    paintShapeCell(game, s.nextPiece, n, cell.x + ox, cell.y + 16);
  }
  s.specialKind = savedKind;
  s.specialCell = savedCell;
}
