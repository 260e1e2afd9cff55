#pragma once

#include "shell/screen.h"

struct Game;

Screen showInstructions(Game& game);
