#pragma once

#include <array>
#include <string>
#include <string_view>

class ScreenServices;

// The 36 glyph strings (A..Z, 0..9), each a drawing-macro string within an 8x8 cell.
struct VectorFont {
  std::array<std::string, 36> glyphs;
};

// Reads FONT.DAT into `font`.
void loadFont(ScreenServices& screen, VectorFont& font);
// Draws text from (x, y); x moves 8 pixels right per character.
void drawText(ScreenServices& screen, const VectorFont& font, int& x, int y, int colour,
              std::string_view text);
