#include "present/vector_font.h"

#include <stdexcept>
#include <string>

#include "present/screen_services.h"
#include "present/text_items.h"

namespace {

// The glyph slot of a character, 0..35, or -1 when the character has no glyph.
int glyphIndex(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a';
  if (c >= '0' && c <= '9') return 26 + (c - '0');
  return -1;
}

}  // namespace

void loadFont(ScreenServices& screen, VectorFont& font) {
  // The loader asks for "font.Dat"; the file is found whatever the case of its name.
  const std::string text = screen.readDataFile("font.Dat");
  std::vector<std::string> items;
  try {
    items = readTextItems(text, font.glyphs.size());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("FONT.DAT: ") + e.what());
  }
  for (std::size_t i = 0; i < items.size(); ++i) font.glyphs[i] = std::move(items[i]);
}

void drawText(ScreenServices& screen, const VectorFont& font, int& x, int y, int colour,
              std::string_view text) {
  for (const char c : text) {
    screen.runDrawString("bm" + std::to_string(x) + "," + std::to_string(y) + "c" +
                         std::to_string(colour));
    const int glyph = glyphIndex(c);
    if (glyph >= 0) screen.runDrawString(font.glyphs[static_cast<std::size_t>(glyph)]);
    x += 8;
  }
}
