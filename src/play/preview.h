#pragma once

struct Game;

// The waiting shape, with its special cell, centred in the preview box; the falling shape's
// special cell is left as it was.
void drawPreview(Game& game);
