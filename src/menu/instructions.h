#pragma once

#include "core/screen_id.h"

struct Game;

Screen showInstructions(Game& game);
