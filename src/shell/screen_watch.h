#pragma once

#include "core/screen_id.h"

struct Game;

// Looks on as the top-level loop runs the screens (the verifier collects a tape's finished games
// this way). Both calls come from the loop itself, between screens, so a watcher sees the Game
// as the screen before left it.
class ScreenWatch {
 public:
  virtual ~ScreenWatch() = default;
  // `screen` is about to run.
  virtual void screenBegins(ScreenId screen, const Game& game) = 0;
  // `screen` has ended and named `next` (after a close or an error too: the screen the loop
  // goes to then).
  virtual void screenEnded(ScreenId screen, ScreenId next, const Game& game) = 0;
};
