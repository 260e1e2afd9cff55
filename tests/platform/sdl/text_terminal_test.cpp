/*
 * Compares the exact bytes that TextTerminal writes to a string stream. Its second constructor
 * argument picks the mode: with true, each row is reached by a cursor move and erased before its
 * text. With false, clear() writes nothing and the row number has no effect on the output.
 */
#include "platform/sdl/text_terminal.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TextTerminal, OnATerminalRowsAreReachedWithCursorSequences) {
  std::ostringstream out;
  TextTerminal terminal(out, true);
  terminal.clear();
  EXPECT_EQ(out.str(), "\x1b[H\x1b[2J");
  out.str("");
  terminal.print(14, "Unknown program error code encountered.");
  terminal.print(15, "");
  EXPECT_EQ(out.str(),
            "\x1b[14;1H\x1b[2KUnknown program error code encountered.\r\n"
            "\x1b[15;1H\x1b[2K\r\n");
}

// Rows out of range are clamped: 0 prints on row 1, and 99 on row 25, so also without a line end.
TEST(TextTerminal, RowsStayOnTheTwentyFiveLineScreen) {
  struct Case {
    int row;
    const char* expected;
  } cases[] = {
      {1, "\x1b[1;1H\x1b[2Kx\r\n"},
      {25, "\x1b[25;1H\x1b[2Kx"},  // the last row does not scroll the screen
      {0, "\x1b[1;1H\x1b[2Kx\r\n"},
      {99, "\x1b[25;1H\x1b[2Kx"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    TextTerminal(out, true).print(c.row, "x");
    EXPECT_EQ(out.str(), c.expected) << "row " << c.row;
  }
}

// Escape, bell and delete each become one "?"; the "[2J" left behind is ordinary text.
TEST(TextTerminal, ControlCharactersCannotDriveTheTerminal) {
  std::ostringstream out;
  TextTerminal(out, true).print(3, "a\x1b[2Jb\x07\x7f");
  EXPECT_EQ(out.str(), "\x1b[3;1H\x1b[2Ka?[2Jb??\r\n");
}

TEST(TextTerminal, IntoAPipeLinesAreWrittenPlainlyInCallOrder) {
  std::ostringstream out;
  TextTerminal terminal(out, false);
  terminal.clear();
  terminal.print(12, "the default directory MUST contain the following files:");
  terminal.print(13, "BLOCKS.PIC");
  terminal.clear();
  terminal.print(10, "");
  EXPECT_EQ(out.str(), "the default directory MUST contain the following files:\nBLOCKS.PIC\n\n");
}

}  // namespace
