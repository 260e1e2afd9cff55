/*
 * Keeps the text of the rows and the picture of it in step: print and note store a cut copy of the
 * text, then drawRow repaints that one row's cells from the font into the pixel buffer. The last
 * row is shared, since the note is drawn there only while that row's own string is empty.
 */
#include "sdl/text_screen.h"

#include <algorithm>
#include <cstring>

const Palette& TextScreen::palette() {
  static const Palette colours = [] {
    Palette p{};
    p[kInk] = kInkColour;
    p[kDimInk] = kDimInkColour;
    return p;
  }();
  return colours;
}

TextScreen::TextScreen() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, kPaper) {}

void TextScreen::clear() {
  for (std::string& row : rows_) row.clear();
  note_.clear();
  std::fill(pixels_.begin(), pixels_.end(), kPaper);
}

void TextScreen::print(int row, std::string_view text) {
  if (row < 1 || row > kRows) return;
  rows_[static_cast<std::size_t>(row - 1)] = std::string(text.substr(0, kColumns));
  drawRow(row - 1);
}

void TextScreen::note(std::string_view text) {
  note_ = std::string(text.substr(0, kColumns));
  drawRow(kRows - 1);
}

bool TextScreen::blank() const {
  return std::all_of(rows_.begin(), rows_.end(), [](const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
  });
}

void TextScreen::drawRow(int row) {
  // The test is for an empty string, not a blank-looking one: printing a single space on row 25
  // hides the note, printing "" brings it back.
  const bool noted = row == kRows - 1 && rows_[static_cast<std::size_t>(row)].empty();
  const std::string& text = noted ? note_ : rows_[static_cast<std::size_t>(row)];
  const std::uint8_t ink = noted ? kDimInk : kInk;
  std::uint8_t* top = pixels_.data() + static_cast<std::size_t>(row) * kGlyphHeight * kWidth;
  // Wipes the whole band first, or the tail of a longer earlier text would stay.
  std::memset(top, kPaper, static_cast<std::size_t>(kGlyphHeight) * kWidth);
  for (std::size_t column = 0; column < text.size(); ++column) {
    const Glyph& glyph = textGlyph(static_cast<unsigned char>(text[column]));
    for (int y = 0; y < kGlyphHeight; ++y) {
      std::uint8_t* out = top + y * kWidth + column * kGlyphWidth;
      const std::uint8_t bits = glyph[static_cast<std::size_t>(y)];
      for (int x = 0; x < kGlyphWidth; ++x) out[x] = (bits & (0x80 >> x)) ? ink : kPaper;
    }
  }
}
