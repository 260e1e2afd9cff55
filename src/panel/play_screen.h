#pragma once

struct Game;

// Puts up the play screen picture and writes the delay and the level into it.
void drawPlayScreen(Game& game);
