#pragma once

struct Game;

// The Up arrow: a quarter turn clockwise, pushed off the right wall when it needs to be, refused
// when the top-left pixel of any cell's new place is occupied.
void turnShape(Game& game);
