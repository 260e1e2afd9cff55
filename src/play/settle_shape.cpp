#include "play/settle_shape.h"

#include "core/game.h"
#include "play/piece_tables.h"
#include "play/resolve_landing.h"
#include "play/shape_drawing.h"

CellClass cellClassOf(int colour) {
  switch (colour) {
    case 105:
      return 7;
    case 144:
      return 1;
    case 129:
      return 2;
    case 114:
      return 3;
    case 133:
      return 4;
    case 152:
      return 5;
    case 109:
      return 6;
    case 123:
      return 9;
    case 112:
      return 10;
    default:
      return colour > 0 ? 8 : 0;
  }
}

bool isBlastColour(int colour) {
  return colour == 51 || colour == 123 || colour == 184;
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
    const int inside = game.screen.readPixel(x, y - 2);
    if (!isBlastColour(under) || !isBlastColour(inside)) continue;
    if (s.soundOn != 0) game.screen.playTune("o4cccegggeaaa");
    s.score += 10 * s.level;
    for (const int colour : {66, 4, 0}) {
      game.screen.fillBox(x - 5, y - 10, x + 4, 189, colour);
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
  if (s.pieceY <= 0) return ScreenId::GameOverWipe;
  repairCellsUnder(game);
  blastColumns(game);
  resolveLanding(game);
  if (s.previewOn >= 1) game.screen.fillBox(4, 16, 44, 36, 183);
  return ScreenId::ShapeStart;
}
