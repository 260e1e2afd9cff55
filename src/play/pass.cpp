#include "play/pass.h"

#include <string>

#include "core/game.h"
#include "machine/key_buffer.h"
#include "play/piece_tables.h"
#include "play/shape_drawing.h"
#include "play/toggles.h"
#include "play/turn_shape.h"
#include "present/places.h"

namespace {

constexpr int kModifierBits = 0x0F;  // both Shifts, Ctrl, Alt

PassAction actionOf(char key) {
  switch (key) {
    case scan::kUp:
      return PassAction::Turn;
    case scan::kDown:
      return PassAction::Down;
    case scan::kRight:
      return PassAction::Right;
    case scan::kLeft:
      return PassAction::Left;
    default:
      return PassAction::None;
  }
}

// Any probe point, read where it lies and 5 pixels higher, that is occupied blocks a side move.
// All eight reads are made, the shape's last drawn x being the origin.
bool sideBlocked(Game& game, Offset (*probe)(int, int, int)) {
  const GameState& s = game.state;
  bool blocked = false;
  for (int n = 1; n <= 4; ++n) {
    const Offset p = probe(s.pieceType, s.rotation, n);
    if (game.screen.readPixel(s.prevX + p.x, s.pieceY + p.y) > 0) blocked = true;
    if (game.screen.readPixel(s.prevX + p.x, s.pieceY + p.y - 5) > 0) blocked = true;
  }
  return blocked;
}

bool landingBlocked(Game& game) {
  const GameState& s = game.state;
  bool blocked = false;
  for (int n = 1; n <= 4; ++n) {
    const Offset p = downProbe(s.pieceType, s.rotation, n);
    if (game.screen.readPixel(s.pieceX + p.x, s.pieceY + p.y) > 0) blocked = true;
  }
  return blocked;
}

}  // namespace

int gravityPeriod(const Game& game) {
  return 12 - game.state.level;
}

PassResult runPass(Game& game, PassCounters& counters) {
  GameState& s = game.state;
  const auto passStart = game.screen.fineMicros();
  bool moved = false;

  std::string key = game.screen.pollKey();
  if (key.size() == 1 && key[0] == keycode::kEsc) return PassResult::Escaped;
  // An extended key counts by its scan code, so a capital K moves left like the arrow.
  const char used = key.empty() ? '\0' : key.back();
  if (used == '<') togglePreview(game);
  if (used == ';') toggleSound(game);
  PassAction action = actionOf(used);

  const bool fastDrop = (game.screen.readShiftState() & kModifierBits) != 0;
  if (fastDrop) {
    s.dropBonus += 0.2f;  // summed in single precision: 25 steps count 4, not 5
    counters.gravityCountdown = 1;
  }
  counters.gravityCountdown -= 1;
  if (counters.gravityCountdown < 1) {
    s.pieceY += 5;
    counters.gravityCountdown = gravityPeriod(game);
    if (action == PassAction::None) action = PassAction::Gravity;
  }

  if (action != PassAction::None) eraseShape(game, s.prevX, s.prevY, s.prevRotation);

  if (action == PassAction::Left && s.pieceX > place::kWell.x1) {
    s.pieceX -= 10;
    moved = true;
  } else if (action == PassAction::Right &&
             s.pieceX < place::kWellLastColumn - rightExtent(s.pieceType, s.rotation)) {
    s.pieceX += 10;
    moved = true;
  }

  if (action == PassAction::Left) {
    if (sideBlocked(game, leftProbe) && moved) s.pieceX += 10;
  }
  if (action == PassAction::Right &&
      s.pieceX <= place::kWellLastColumn - rightExtent(s.pieceType, s.rotation)) {
    if (sideBlocked(game, rightProbe) && moved) s.pieceX -= 10;
  }

  if (action == PassAction::Turn) turnShape(game);

  // Drawn in every pass; when nothing moved it is drawn again in place, without a flicker.
  drawShape(game, s.pieceX, s.pieceY, s.rotation);
  s.prevX = s.pieceX;
  s.prevY = s.pieceY;
  s.prevRotation = s.rotation;

  if (counters.gravityCountdown <= 1 || fastDrop) {
    if (landingBlocked(game)) {
      if (s.pieceY % 10 != 0) s.pieceY -= 5;  // back up onto the row grid
      return PassResult::Landed;
    }
  }

  game.screen.sleepUntilFine(passStart + kPassMicros + kDelayUnitMicros * s.dropDelay);
  return PassResult::Falling;
}
