// Temporary stand-in until the play screen lands; delete this file when replacing it.
#include "menu/play_screen.h"
#include "shell/game.h"

void drawPlayScreen(Game&) {}
