/*
 * Clears the preview box and draws the waiting shape in rotation 1, the rotation it will enter the
 * well with, placing its four cells from one shared origin.
 */
#include "play/preview.h"

#include "core/game.h"
#include "play/piece_tables.h"
#include "present/block_sprites.h"
#include "present/colours.h"
#include "present/places.h"

void drawPreview(Game& game) {
  const GameState& s = game.state;
  // The extent is the left edge of the rightmost cell, so that cell's own 10 pixels are added: an
  // extent of 20 means a width of 30.
  const int width = rightExtent(s.nextPiece, 1) + 10;
  const place::Rect& box = place::kPreviewBox;
  const int ox = (place::kPreviewWidth - width) / 2 + box.x1;
  game.screen.fillBox(box.x1, box.y1, box.x2, box.y2, colour::kPanel);
  for (int n = 1; n <= 4; ++n) {
    const Offset cell = cellOffsets(s.nextPiece, 1, n);
    paintShapeCell(game.screen, game.sprites, s.nextPiece, n,
                   {s.nextSpecialCell, s.nextSpecialKind}, cell.x + ox, cell.y + box.y1);
  }
}
