/*
 * Declares the main menu's drawing, its key loop and the new-game reset.
 */
#pragma once

#include "core/screen_id.h"

struct Game;

ScreenId drawMainMenu(Game& game);
ScreenId runMainMenu(Game& game);
ScreenId startNewGame(Game& game);
