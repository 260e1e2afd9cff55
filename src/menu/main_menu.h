#pragma once

#include "core/screen_id.h"

struct Game;

Screen drawMainMenu(Game& game);
Screen runMainMenu(Game& game);
Screen startNewGame(Game& game);
