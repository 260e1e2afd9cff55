/*
 * Declares the two settings prompts, which both lead back to the menu.
 */
#pragma once

#include "core/screen_id.h"

struct Game;

ScreenId setSpeed(Game& game);
ScreenId setLevel(Game& game);
