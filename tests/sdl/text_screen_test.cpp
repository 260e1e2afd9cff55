/*
 * Checks the glyphs of the text font, then the pixels the text screen draws with them. Printed
 * rows are decoded from the picture by readTextCells and compared with rows built by textRows.
 * That decoding relies on what the first test proves: no two characters share a glyph.
 */
#include "sdl/text_screen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sdl/text_font.h"
#include "text_readback.h"

namespace {

TEST(TextFont, EveryPrintableCharacterHasAGlyphOfItsOwn) {
  std::set<Glyph> seen;
  for (int c = kFirstGlyph; c < kFirstGlyph + kGlyphCount; ++c) {
    SCOPED_TRACE(static_cast<char>(c));
    const Glyph& glyph = textGlyph(static_cast<unsigned char>(c));
    EXPECT_TRUE(seen.insert(glyph).second) << "drawn the same as another character";
    const bool empty = glyph == Glyph{};
    EXPECT_EQ(empty, c == ' ');
  }
}

TEST(TextFont, OtherBytesShowAsAQuestionMark) {
  for (int c : {0, 9, 27, 31, 127, 128, 200, 255}) {
    EXPECT_EQ(textGlyph(static_cast<unsigned char>(c)), textGlyph('?')) << c;
  }
}

TEST(TextScreen, PrintedRowsReadBackFromThePicture) {
  TextScreen screen;
  EXPECT_TRUE(screen.blank());
  screen.print(1, "top left");
  screen.print(14, "Thanks for playing MolDrake!");
  // 79 dashes and "=>cut" make 84 characters: the '=' takes column 80 and ">cut" is dropped, not
  // wrapped.
  screen.print(25, std::string(79, '-') + "=>cut");
  EXPECT_FALSE(screen.blank());
  EXPECT_EQ(readTextCells(screen.pixels()), textRows({{1, "top left"},
                                                      {14, "Thanks for playing MolDrake!"},
                                                      {25, std::string(79, '-') + "="}}));
}

TEST(TextScreen, ARowPrintedAgainIsReplacedAndClearBlanksAll) {
  TextScreen screen;
  screen.print(12, "the default directory MUST contain the following files:");
  screen.print(12, "short");
  // Rows outside 1..25 are dropped; if they were clamped, their text would show up in row 1 or 25
  // below.
  screen.print(0, "no row 0");
  screen.print(26, "no row 26");
  // Escape and tab take one cell each, as '?'.
  screen.print(3, "\x1b[2J\t");
  EXPECT_EQ(readTextCells(screen.pixels()), textRows({{3, "?[2J?"}, {12, "short"}}));
  screen.clear();
  EXPECT_TRUE(screen.blank());
  for (int i = 0; i < TextScreen::kWidth * TextScreen::kHeight; ++i) {
    ASSERT_EQ(screen.pixels()[i], TextScreen::kPaper) << i;
  }
}

}  // namespace
