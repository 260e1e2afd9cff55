/*
 * Paints pixel art, lettering, bevels, key caps and stone walls straight onto the game's screen,
 * where later strokes cover earlier ones, so the order of drawing matters throughout. The small
 * lettering all goes through text(), and a key cap is built from a box, a bevel and a label.
 * bigText also reads the screen back to recolour what it has just drawn.
 */
#include "art_kit.h"

#include <stdexcept>

#include "present/vector_font.h"

// Rows may differ in length. A character missing from the legend throws, with the pixels before it
// already painted.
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
  drawText(game.screen, game.font, x, y, colour, words);
  return x;
}

int shadowText(Game& game, int x, int y, int colour, int shadow, std::string_view words) {
  // The shadow goes first so that the lettering covers it where they overlap.
  text(game, x + 1, y + 1, shadow, words);
  return text(game, x, y, colour, words);
}

int bigText(Game& game, int x, int y, int scale, const std::vector<int>& ramp, int shadow,
            std::string_view words) {
  ScreenServices& screen = game.screen;
  constexpr int kMarker = 255;  // a colour no art uses, recoloured at once
  // Thickens strokes by drawing the words scale * scale times, each pass shifted by a pixel: 9
  // passes for scale 3, at "S12".
  auto strokes = [&](int left, int top, int colour) {
    for (int dy = 0; dy < scale; ++dy)
      for (int dx = 0; dx < scale; ++dx) {
        int cx = left + dx;
        for (const char c : words) {
          screen.runDrawString("BM" + std::to_string(cx) + "," + std::to_string(top + dy) + "C" +
                               std::to_string(colour) + "S" + std::to_string(4 * scale));
          // Both letter cases share glyphs 0..25 and digits follow, so '7' is 33. Anything else
          // draws nothing but still takes a cell's width.
          const int glyph = (c >= 'A' && c <= 'Z')   ? c - 'A'
                            : (c >= 'a' && c <= 'z') ? c - 'a'
                            : (c >= '0' && c <= '9') ? 26 + c - '0'
                                                     : -1;
          if (glyph >= 0) screen.runDrawString(game.font.glyphs[static_cast<std::size_t>(glyph)]);
          cx += 8 * scale;
        }
      }
    // Back to normal size, the 4 * scale of scale 1, so later drawing strings are not enlarged.
    screen.runDrawString("S4");
  };
  const int height = 8 * scale;
  strokes(x + scale, y + scale, shadow);
  strokes(x, y, kMarker);
  for (int row = 0; row < height; ++row) {
    // Spreads the ramp evenly over the height; it must not be empty. With 4 colours and height 16,
    // rows 0..3 take the first and row 15 the last.
    const int colour = ramp[static_cast<std::size_t>(row) * ramp.size() / height];
    for (int px = x; px < x + textWidth(words) * scale; ++px) {
      // Only marker pixels change, which leaves the shadow and background between the strokes
      // alone.
      if (screen.readPixel(px, y + row) == kMarker) screen.setPixel(px, y + row, colour);
    }
  }
  return x + textWidth(words) * scale;
}

void bevel(ScreenServices& screen, int x1, int y1, int x2, int y2, int light, int dark,
           bool sunken) {
  const int topLeft = sunken ? dark : light, bottomRight = sunken ? light : dark;
  screen.drawLine(x1, y1, x2, y1, topLeft);
  screen.drawLine(x1, y1, x1, y2, topLeft);
  // Starting one pixel in leaves the bottom-left and top-right corners in the other colour.
  screen.drawLine(x1 + 1, y2, x2, y2, bottomRight);
  screen.drawLine(x2, y1 + 1, x2, y2, bottomRight);
}

int keyCap(Game& game, int x, int y, int width, std::string_view label) {
  ScreenServices& screen = game.screen;
  screen.fillBox(x, y, x + width - 1, y + 10, 26);
  bevel(screen, x, y, x + width - 1, y + 10, 30, 21);
  screen.drawLine(x + 1, y + 11, x + width, y + 11, 18);  // its shadow
  screen.drawLine(x + width, y + 1, x + width, y + 11, 18);
  // Centres the label: width 30 and three letters give (30 - 24) / 2 + 1 = 4.
  text(game, x + (width - textWidth(label)) / 2 + 1, y + 2, 16, label);
  return x + width;
}

void stoneWall(ScreenServices& screen, int x1, int y1, int x2, int y2) {
  screen.fillBox(x1, y1, x2, y2, 200);
  for (int top = y1; top <= y2; top += 8) {
    screen.drawLine(x1, top, x2, top, 176);                             // mortar
    if (top + 1 <= y2) screen.drawLine(x1, top + 1, x2, top + 1, 224);  // a lit upper edge
    const int shift = ((top - y1) / 8) % 2 == 0 ? 0 : 8;
    // Odd courses start half a block left of x1 to stagger the joints. With x1 = 0 they fall at
    // -8, 8, 24, and the checks below skip the one outside.
    for (int left = x1 - shift; left <= x2; left += 16) {
      if (left >= x1) screen.drawLine(left, top, left, std::min(top + 7, y2), 176);
      if (left + 1 >= x1 && left + 1 <= x2)
        screen.drawLine(left + 1, top + 1, left + 1, std::min(top + 7, y2), 224);
    }
  }
}
