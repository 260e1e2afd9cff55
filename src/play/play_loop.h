#pragma once

#include "core/screen_id.h"

struct Game;

// Game start: the first shape enters; continues with the shape start.
ScreenId playGame(Game& game);
// A shape starts to fall and its passes run until it settles (next shape start, or the
// game-over wipe) or the player presses Esc (the wipe).
ScreenId shapeStart(Game& game);
