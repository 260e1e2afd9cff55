#pragma once

#include "core/screen_id.h"

struct Game;

Screen setSpeed(Game& game);
Screen setLevel(Game& game);
