// Temporary stand-ins until the font and the block sprites land; delete this file when replacing them.
#include "present/block_sprites.h"
#include "present/vector_font.h"
#include "shell/game.h"

void captureBlockSprites(Game&) {}
void paintShapeCell(Game&, int, int, int, int) {}
void paintClassCell(Game&, CellClass, int, int) {}
void paintFloorPatch(Game&, int, int) {}
void eraseCell(Game&, int, int) {}
void loadFont(Game&) {}
void drawText(Game&, int& x, int, int, std::string_view text) { x += 8 * static_cast<int>(text.size()); }
