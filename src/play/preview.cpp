#include "play/preview.h"

#include "core/game.h"
#include "play/piece_tables.h"
#include "present/block_sprites.h"

void drawPreview(Game& game) {
  const GameState& s = game.state;
  const int width = rightExtent(s.nextPiece, 1) + 10;
  const int ox = (40 - width) / 2 + 4;
  game.screen.fillBox(4, 16, 44, 36, 183);
  for (int n = 1; n <= 4; ++n) {
    const Offset cell = cellOffsets(s.nextPiece, 1, n);
    paintShapeCell(game.screen, game.sprites, s.nextPiece, n,
                   {s.nextSpecialCell, s.nextSpecialKind}, cell.x + ox, cell.y + 16);
  }
}
