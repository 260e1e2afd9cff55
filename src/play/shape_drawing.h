#pragma once

struct Game;

// Draws the falling shape (game.state.pieceType) with its origin at (x, y) in `rotation`: its
// four cells in order, the special cell with its special image.
void drawShape(Game& game, int x, int y, int rotation);
// Blanks the four cells the falling shape covers at (x, y) in `rotation`.
void eraseShape(Game& game, int x, int y, int rotation);
