#pragma once

#include "core/screen_id.h"

struct Game;

// Closes the well from both walls; continues into the game-over banner.
ScreenId gameOverWipe(Game& game);
