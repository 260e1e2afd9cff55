#pragma once

#include "core/screen_id.h"
#include "present/block_sprites.h"

struct Game;

// Turns the landed shape into settled cells: the landing tune, the shape redrawn on the row
// grid, the repair of the cells under it, the column blasts and the resolution of the landing.
// A shape that lies at the top ends the game.
ScreenId settleShape(Game& game);

// The class by which a settled cell is repainted from the colour read on it: a signature
// colour gives its image, any other colour above 0 the floor patch, 0 nothing.
CellClass cellClassOf(int colour);

// The colours of cells that, lying on each other, blast their column empty.
bool isBlastColour(int colour);
