/*
 * Flips on/off flags in the game state and acknowledges each flip with a brief change of palette
 * entry 0, which recolours the background without redrawing it. The preview's box is also updated
 * at once, before the flash.
 */
#include "play/toggles.h"

#include "core/game.h"
#include "present/colours.h"
#include "present/places.h"
#include "present/vector_font.h"

namespace {

constexpr long kDarkRed = 14;  // red 14, green 0, blue 0

void flashBackground(Game& game) {
  game.screen.setPaletteEntry(0, kDarkRed);
  game.screen.waitFor(0.02f);
  // Entry 0 is set to black, not to a saved earlier value.
  game.screen.setPaletteEntry(0, 0);
}

}  // namespace

void toggleSound(Game& game) {
  game.state.soundOn = 1 - game.state.soundOn;
  flashBackground(game);
}

void togglePreview(Game& game) {
  GameState& s = game.state;
  s.previewOn = 1 - s.previewOn;
  const place::Rect& preview = place::kPreviewBox;
  if (s.previewOn == 0)
    game.screen.fillBox(preview.x1, preview.y1, preview.x2, preview.y2, colour::kPanel);
  if (s.previewOn == 1) {
    int x = 10;
    drawText(game.screen, game.font, x, 18, colour::kPreviewWait, "wait");
  }
  flashBackground(game);
}
