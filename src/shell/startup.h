#pragma once

#include "core/screen_id.h"

struct Game;

// The program's entry: first values, the data-file check, the default tables, the graphics
// mode, the font, the cell images and the play screen; continues into the game-over wipe.
ScreenId startup(Game& game);
void checkDataFiles(Game& game);
void loadDefaultScoreTable(Game& game);
