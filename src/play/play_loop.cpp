#include "play/play_loop.h"

#include "core/game.h"
#include "panel/play_screen.h"
#include "play/game_over.h"
#include "play/pass.h"
#include "play/preview.h"
#include "play/random_shape.h"
#include "play/resolve_landing.h"
#include "play/settle_shape.h"
#include "play/shape_drawing.h"

ScreenId playGame(Game& game) {
  game.state.dropBonus = 0.0f;
  game.state.nextPiece = randomShape(game);
  // In the emptied well this clears nothing and scores nothing: it brings in the first shape.
  resolveLanding(game);
  return ScreenId::ShapeStart;
}

ScreenId shapeStart(Game& game) {
  GameState& s = game.state;
  if (s.previewOn >= 1) {
    drawPreview(game);
    drawScoreBox(game);
  }
  game.screen.playTune("MBt255l63");
  drawShape(game, s.pieceX, s.pieceY, s.rotation);
  PassCounters counters;
  counters.gravityCountdown = gravityPeriod(game);
  // A modifier held across the change of shape counts as released until pressed again.
  game.screen.clearShiftState();
  s.dropBonus = 0.0f;
  for (;;) {
    switch (runPass(game, counters)) {
      case PassResult::Falling:
        break;
      case PassResult::Landed:
        return settleShape(game);
      case PassResult::Escaped:
        return ScreenId::GameOverWipe;
    }
  }
}
