#include "art_kit.h"

#include <stdexcept>

#include "present/vector_font.h"

void stamp(ScreenServices& screen, int x, int y, const PixelArt& art) {
  for (std::size_t row = 0; row < art.rows.size(); ++row) {
    const std::string& line = art.rows[row];
    for (std::size_t col = 0; col < line.size(); ++col) {
      if (line[col] == ' ') continue;
      const auto it = art.legend.find(line[col]);
      if (it == art.legend.end()) {
        throw std::logic_error(std::string("pixel art: no colour for '") + line[col] + "'");
      }
      screen.setPixel(x + static_cast<int>(col), y + static_cast<int>(row), it->second);
    }
  }
}

int text(Game& game, int x, int y, int colour, std::string_view words) {
  drawText(game, x, y, colour, words);
  return x;
}

int shadowText(Game& game, int x, int y, int colour, int shadow, std::string_view words) {
  text(game, x + 1, y + 1, shadow, words);
  return text(game, x, y, colour, words);
}
