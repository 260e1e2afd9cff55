#pragma once

#include "shell/screen.h"

struct Game;

Screen drawMainMenu(Game& game);
Screen runMainMenu(Game& game);
Screen startNewGame(Game& game);
