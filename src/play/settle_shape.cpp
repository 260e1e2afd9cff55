/*
 * Settles a piece by reading the screen back: the pixels, not a separate grid, say which cells lie
 * under it. The last drawn placement is erased and the final one drawn, then the cells beneath are
 * repaired before the blast test reads them, since erasing may have blanked the row that test
 * samples. Only then is the landing resolved.
 */
#include "play/settle_shape.h"

#include "core/game.h"
#include "play/piece_tables.h"
#include "play/resolve_landing.h"
#include "play/shape_drawing.h"
#include "present/colours.h"
#include "present/places.h"

// Entry i of the signature table gives class i + 1. The signatures must stay distinct, or the
// switch won't compile. A reading of -1 counts as nothing, like 0.
CellClass cellClassOf(int colour) {
  switch (colour) {
    case colour::kShapeSignature[6]:
      return 7;
    case colour::kShapeSignature[0]:
      return 1;
    case colour::kShapeSignature[1]:
      return 2;
    case colour::kShapeSignature[2]:
      return 3;
    case colour::kShapeSignature[3]:
      return 4;
    case colour::kShapeSignature[4]:
      return 5;
    case colour::kShapeSignature[5]:
      return 6;
    case colour::kBombSignature:
      return 9;
    case colour::kGemSignature:
      return 10;
    default:
      return colour > 0 ? 8 : 0;
  }
}

bool isBlastColour(int colour) {
  return colour == colour::kBlastAqua || colour == colour::kBlastTeal ||
         colour == colour::kBlastEmber;
}

namespace {

// The falling shape may have half covered the cells it came to rest on, and erasing it blanked
// that half: each is repainted whole from the colour of a pixel the shape never touched.
void repairCellsUnder(Game& game) {
  const GameState& s = game.state;
  for (int n = 1; n <= 4; ++n) {
    const Offset p = downProbe(s.pieceType, s.rotation, n);
    const int x = s.prevX + p.x;
    int y = s.prevY + p.y;
    const bool onGrid = y % 10 == 0;
    // The probe sits in column 5 of a cell. At y = 60 it reads row 61; at y = 65, halfway down, it
    // reads row 68, below the erased half, and the repaint starts at 60.
    const CellClass cellClass = cellClassOf(game.screen.readPixel(x, onGrid ? y + 1 : y + 3));
    if (!onGrid) y -= 5;
    paintClassCell(game.screen, game.sprites, cellClass, x - 5, y);
  }
}

void blastColumns(Game& game) {
  GameState& s = game.state;
  for (int n = 1; n <= 4; ++n) {
    const Offset p = downProbe(s.pieceType, s.rotation, n);
    const int x = s.pieceX + p.x;
    const int y = s.pieceY + p.y;
    const int under = game.screen.readPixel(x, y);
    // Two rows above the probe is row 8 of the landed cell itself.
    const int inside = game.screen.readPixel(x, y - 2);
    if (!isBlastColour(under) || !isBlastColour(inside)) continue;
    if (s.soundOn != 0) game.screen.playTune("o4cccegggeaaa");
    s.score += 10 * s.level;
    for (const int colour : {colour::kFlashBright, colour::kFlashDark, 0}) {
      // The box starts at the landed cell, ten rows up, so that cell goes too; the last pass, in
      // 0, leaves the column empty.
      game.screen.fillBox(x - 5, y - 10, x + 4, place::kWell.y2, colour);
      game.screen.waitFor(0.02f);
    }
  }
}

}  // namespace

ScreenId settleShape(Game& game) {
  GameState& s = game.state;
  if (s.soundOn != 0) game.screen.playTune("o0co5co1c");
  eraseShape(game, s.prevX, s.prevY, s.prevRotation);
  drawShape(game, s.pieceX, s.pieceY, s.rotation);
  // Tested after drawing, so the final placement is on the screen when the game ends.
  if (s.pieceY <= 0) return ScreenId::GameOverWipe;
  repairCellsUnder(game);
  blastColumns(game);
  resolveLanding(game);
  const place::Rect& preview = place::kPreviewBox;
  if (s.previewOn >= 1)
    game.screen.fillBox(preview.x1, preview.y1, preview.x2, preview.y2, colour::kPanel);
  return ScreenId::ShapeStart;
}
