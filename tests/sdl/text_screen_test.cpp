/*
 * Draws text on the 80x25 text screen, decodes the picture back into characters with readTextCells
 * and compares whole screens, so a stray mark in another row fails a test too. The font tests come
 * first because the decoding rests on them: a cell can be read only if each character's glyph
 * differs from the others. The remaining tests cover cutting, replacing and clearing of rows, and
 * the device's note that shares row 25 with the game.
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
    // readTextCells keeps the last glyph that matches a cell, so if two characters shared a shape,
    // the earlier one would read back as the later.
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
  // 79 dashes and the '=' fill the 80 columns; ">cut" must be dropped, not wrapped.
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
  // Rows count from 1 to 25, so both neighbours of that range must be ignored.
  screen.print(0, "no row 0");
  screen.print(26, "no row 26");
  // Escape and tab each take one cell as '?', so a terminal's clear sequence is only text here and
  // row 12 survives it.
  screen.print(3, "\x1b[2J\t");
  EXPECT_EQ(readTextCells(screen.pixels()), textRows({{3, "?[2J?"}, {12, "short"}}));
  screen.clear();
  EXPECT_TRUE(screen.blank());
  for (int i = 0; i < TextScreen::kWidth * TextScreen::kHeight; ++i) {
    ASSERT_EQ(screen.pixels()[i], TextScreen::kPaper) << i;
  }
}

// The device's note sits dim on the last row, under the game's rows, and gives way to the game.
TEST(TextScreen, TheNoteIsDimOnTheLastRowUnlessTheGameWritesThere) {
  TextScreen screen;
  screen.print(14, "Unknown program error code encountered.");
  // The message takes 29 cells, which leaves room for 51 of the 80 dots.
  screen.note("scores.dat: Permission denied" + std::string(80, '.') + "cut");
  const std::uint8_t* lastRow = screen.pixels() + static_cast<std::size_t>(TextScreen::kRows - 1) *
                                                      kGlyphHeight * TextScreen::kWidth;
  const std::set<std::uint8_t> inks(lastRow, lastRow + kGlyphHeight * TextScreen::kWidth);
  EXPECT_EQ(inks, (std::set<std::uint8_t>{TextScreen::kPaper, TextScreen::kDimInk}));
  EXPECT_EQ(
      readTextCells(screen.pixels()),
      textRows({{14, "Unknown program error code encountered."},
                {25, ("scores.dat: Permission denied" + std::string(80, '.')).substr(0, 80)}}));
  const Rgb6 dim = TextScreen::palette()[TextScreen::kDimInk];
  EXPECT_GT(dim.r, 0);
  EXPECT_LT(dim.r, TextScreen::kInkColour.r) << "dimmer than the game's text";

  screen.print(25, "the game's own");
  EXPECT_EQ(readTextCells(screen.pixels())[24], "the game's own");
  // An empty row 25 uncovers the note, so the note has to be kept while the game's text hides it.
  screen.print(25, "");
  EXPECT_EQ(readTextCells(screen.pixels())[24].substr(0, 11), "scores.dat:") << "back when blank";

  screen.clear();
  screen.note("alone");
  EXPECT_TRUE(screen.blank()) << "a note alone is no screen of the game's";
  // Unlike printing an empty row, clearing drops the note as well.
  screen.clear();
  EXPECT_EQ(readTextCells(screen.pixels())[24], "");
}

}  // namespace
