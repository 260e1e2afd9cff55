#pragma once

struct Game;

// A shape 1 to 7, each with the same chance.
int randomShape(Game& game);
