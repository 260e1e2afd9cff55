/*
 * Drives TextTerminal with a string stream as its output and compares the exact bytes. With the
 * flag true, print and clear write nothing by themselves: show draws the rows on the alternate
 * screen, and finish leaves it and writes the text as plain lines. With the flag false, lines come
 * out plainly in call order. Emptying the stream between steps lets a check see only what the
 * latest call wrote.
 */
#include "sdl/text_terminal.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The xterm sequences that enter and leave the alternate screen. Leaving brings back what the
// terminal showed before, so text that should stay has to be written again after it.
constexpr const char* kEnter = "\x1b[?1049h";
constexpr const char* kLeave = "\x1b[?1049l";

TEST(TextTerminal, OnATerminalTheScreenIsShownOnTheAlternateScreenAndLeftAsPlainLines) {
  std::ostringstream out;
  TextTerminal terminal(out, true);
  terminal.clear();
  terminal.print(14, "Thanks for playing MolDrake!");
  terminal.print(15, "");
  EXPECT_EQ(out.str(), "") << "nothing reaches the terminal before the program waits on it";
  terminal.show();
  // Cursor home, erase, then a move to row 14 before its text; the empty row 15 gets no move.
  EXPECT_EQ(out.str(), std::string(kEnter) + "\x1b[H\x1b[2J\x1b[14;1HThanks for playing MolDrake!");
  out.str("");
  terminal.show();
  EXPECT_EQ(out.str(), "") << "unchanged";
  terminal.finish();
  EXPECT_EQ(out.str(), std::string(kLeave) + "Thanks for playing MolDrake!\n");
  out.str("");
  terminal.finish();
  EXPECT_EQ(out.str(), "") << "written once";
}

TEST(TextTerminal, AFatalMessageClearedAtTheEndIsWhatStays) {
  std::ostringstream out;
  TextTerminal terminal(out, true);
  terminal.clear();
  terminal.print(12, "the default directory MUST contain the following files:");
  terminal.print(13, "BLOCKS.PIC");
  terminal.print(15, "FONT.DAT");
  terminal.show();
  // Blanks the shown screen, yet finish must still write the message. Rows 12, 13 and 15 come out
  // without the empty rows above them, but the gap at row 14 stays as an empty line.
  terminal.clear();
  terminal.show();
  out.str("");
  terminal.finish();
  EXPECT_EQ(out.str(), std::string(kLeave) +
                           "the default directory MUST contain the following files:\n"
                           "BLOCKS.PIC\n\nFONT.DAT\n");
}

TEST(TextTerminal, AScreenNeverWaitedOnIsWrittenOnlyAsPlainLines) {
  std::ostringstream out;
  TextTerminal terminal(out, true);
  terminal.clear();
  terminal.print(14, "Thanks for playing MolDrake!");
  // Without a show the alternate screen was not entered, so no leaving sequence may appear either.
  terminal.finish();
  EXPECT_EQ(out.str(), "Thanks for playing MolDrake!\n");
}

// A row out of range is moved to the nearest edge, 0 to 1 and 99 to 25, where TextScreen drops it.
TEST(TextTerminal, RowsStayOnTheTwentyFiveLineScreen) {
  const struct {
    int row;
    const char* shown;
  } cases[] = {{1, "\x1b[1;1Hx"}, {25, "\x1b[25;1Hx"}, {0, "\x1b[1;1Hx"}, {99, "\x1b[25;1Hx"}};
  for (const auto& c : cases) {
    std::ostringstream out;
    TextTerminal terminal(out, true);
    terminal.print(c.row, "x");
    terminal.show();
    EXPECT_EQ(out.str(), std::string(kEnter) + "\x1b[H\x1b[2J" + c.shown) << "row " << c.row;
  }
}

TEST(TextTerminal, ControlCharactersCannotDriveTheTerminal) {
  std::ostringstream out;
  TextTerminal terminal(out, true);
  terminal.print(3, "a\x1b[2Jb\x07\x7f");
  terminal.finish();
  EXPECT_EQ(out.str(), "a?[2Jb??\n");
}

TEST(TextTerminal, IntoAPipeLinesAreWrittenPlainlyInCallOrder) {
  std::ostringstream out;
  TextTerminal terminal(out, false);
  terminal.clear();
  terminal.print(12, "the default directory MUST contain the following files:");
  terminal.print(13, "BLOCKS.PIC");
  terminal.show();
  terminal.clear();
  // An empty row still gives a line end here, while clear and show add nothing.
  terminal.print(10, "");
  terminal.finish();
  EXPECT_EQ(out.str(), "the default directory MUST contain the following files:\nBLOCKS.PIC\n\n");
}

}  // namespace
