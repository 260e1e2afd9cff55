#pragma once

#include "shell/screen.h"

struct Game;

Screen setSpeed(Game& game);
Screen setLevel(Game& game);
