/*
 * Declares the screen that shows the instructions picture and names its successor.
 */
#pragma once

#include "core/screen_id.h"

struct Game;

ScreenId showInstructions(Game& game);
