/*
 * Checks the small drawing language of the screen by running command strings and comparing the
 * pixels they leave. Each table case starts on a new machine and compares the whole screen with a
 * map from position to colour, so stray pixels fail as well as missing ones. The expected maps are
 * put together from straight lines with a plus operator. Further tests cover what carries over
 * from one string to the next, and malformed strings must throw.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/screen_probe.h"
#include "support/test_support.h"

namespace {

using Pixels = std::map<std::pair<int, int>, int>;

// Every non-zero pixel of the screen, by position.
Pixels litPixels(const ScreenServices& screen) {
  Pixels lit;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const int c = screen.readPixel(x, y);
      // Black pixels are left out, so two maps are equal only when the same positions are lit in
      // the same colours.
      if (c != 0) lit[{x, y}] = c;
    }
  }
  return lit;
}

// Both ends are included. The step count is the longer of the two distances, so each step moves
// one pixel: from (10,10) to (12,8) there are 2 steps, giving (10,10), (11,9) and (12,8).
Pixels line(int x1, int y1, int x2, int y2, int colour) {
  Pixels p;
  const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
  for (int i = 0; i <= steps; ++i) {
    // A single point has 0 steps, and the test for that avoids a division by zero.
    const int x = steps == 0 ? x1 : x1 + (x2 - x1) * i / steps;
    const int y = steps == 0 ? y1 : y1 + (y2 - y1) * i / steps;
    p[{x, y}] = colour;
  }
  return p;
}

// Lays the second map over the first. Where both hold a position, such as the corner shared by two
// lines, the second one's colour wins.
Pixels operator+(Pixels a, const Pixels& b) {
  for (const auto& [at, c] : b) a[at] = c;
  return a;
}

struct DrawCase {
  const char* commands;
  Pixels expected;
};

// GoogleTest finds this through the argument's namespace and uses it in failure messages, which
// then show the command string and not the whole pixel map.
void PrintTo(const DrawCase& c, std::ostream* os) {
  *os << '"' << c.commands << '"';
}

// A case's name: its index, then the commands with every other character as '_'.
std::string caseName(std::size_t index, std::string_view commands) {
  // The index keeps names apart that the replacement makes equal: "U+" and "U-" would both become
  // "U_".
  std::string name = "Case" + std::to_string(index) + "_";
  // The cast is needed because isalnum is undefined for a negative char.
  for (const char c : commands) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

class DrawMacroTest : public ::testing::TestWithParam<DrawCase> {};

// Distances are multiplied by the scale over 4, so S8R2 runs 2 * 8 / 4 = 4 pixels and S2R4 runs 2.
// The pen may leave the screen: from x 3 a move of -8 puts it at -5, and R7 then ends at 2, so
// only x 0 to 2 are lit.
TEST_P(DrawMacroTest, SetsExactlyThesePixels) {
  TestMachine m;
  m.screen.runDrawString(GetParam().commands);
  EXPECT_EQ(litPixels(m.screen), GetParam().expected) << GetParam().commands;
}

// Straight lines only (horizontal, vertical, 45 degrees), so the expected pixels are exact.
INSTANTIATE_TEST_SUITE_P(
    Commands, DrawMacroTest,
    ::testing::Values(
        DrawCase{"BM10,10 C4 R3", line(10, 10, 13, 10, 4)},
        DrawCase{"bm 10 , 10 c 4 r 3", line(10, 10, 13, 10, 4)},  // blanks, lower case
        DrawCase{"BM10,10C4R00003", line(10, 10, 13, 10, 4)},     // five digits
        DrawCase{"BM10,10C4U", line(10, 10, 10, 9, 4)},           // default of 1
        DrawCase{"BM10,10C4D2", line(10, 10, 10, 12, 4)},
        DrawCase{"BM10,10C4L2", line(10, 10, 8, 10, 4)},
        DrawCase{"BM10,10C4E2", line(10, 10, 12, 8, 4)},
        DrawCase{"BM10,10C4F2", line(10, 10, 12, 12, 4)},
        DrawCase{"BM10,10C4G2", line(10, 10, 8, 12, 4)},
        DrawCase{"BM10,10C4H2", line(10, 10, 8, 8, 4)},
        DrawCase{"BM10,10C4R-2", line(10, 10, 8, 10, 4)},  // a signed distance
        DrawCase{"BM10,10C4R2D2", line(10, 10, 12, 10, 4) + line(12, 10, 12, 12, 4)},
        DrawCase{"BM10,10C4M14,14", line(10, 10, 14, 14, 4)},  // absolute move
        DrawCase{"BM10,10C4M+4,-4", line(10, 10, 14, 6, 4)},   // relative: x has a sign
        DrawCase{"BM10,10C4M-4,+0", line(10, 10, 6, 10, 4)},
        DrawCase{"BM10,10C4M 4,4", line(10, 10, 4, 4, 4)},    // blank, not a sign: absolute
        DrawCase{"BM2,2C4M2,-3", line(2, 2, 2, 0, 4)},        // absolute, clipped
        DrawCase{"BM10,10C4BR5R1", line(15, 10, 16, 10, 4)},  // B lifts the pen
        DrawCase{"BM10,10C4BM+5,+0R1", line(15, 10, 16, 10, 4)},
        DrawCase{"BM10,10C4NR3D2", line(10, 10, 13, 10, 4) + line(10, 10, 10, 12, 4)},  // N
        DrawCase{"BM10,10C4S8R2", line(10, 10, 14, 10, 4)},                             // scale 8/4
        DrawCase{"BM10,10C4S2R4", line(10, 10, 12, 10, 4)},                             // scale 2/4
        DrawCase{"BM10,10C4S8M+1,+1", line(10, 10, 12, 12, 4)},  // relative moves scale
        DrawCase{"BM10,10C4S8M12,10", line(10, 10, 12, 10, 4)},  // absolute ones do not
        DrawCase{"BM10,10C4A1R2", line(10, 10, 10, 8, 4)},       // a quarter turn anticlockwise
        DrawCase{"BM10,10C4A2R2", line(10, 10, 8, 10, 4)},
        DrawCase{"BM10,10C4A3R2", line(10, 10, 10, 12, 4)},
        DrawCase{"BM10,10C4TA90R2", line(10, 10, 10, 8, 4)},
        DrawCase{"BM10,10C4TA-90R2", line(10, 10, 10, 12, 4)},
        DrawCase{"BM10,10C4TA360R2", line(10, 10, 12, 10, 4)},
        DrawCase{"BM10,10C4A1TA0R2", line(10, 10, 12, 10, 4)},  // TA replaces A
        DrawCase{"BM318,5C4R5", line(318, 5, 319, 5, 4)},       // cut at the edge
        DrawCase{"BM3,5BM-8,+0C4R7", line(0, 5, 2, 5, 4)},
        DrawCase{"BM10,10C7R4D4L4U4BM12,12P9,7",  // paint inside a border
                 line(10, 10, 14, 10, 7) + line(14, 10, 14, 14, 7) + line(10, 14, 14, 14, 7) +
                     line(10, 10, 10, 14, 7) + line(11, 11, 13, 11, 9) + line(11, 12, 13, 12, 9) +
                     line(11, 13, 13, 13, 9)},
        DrawCase{"BM10,10C4;R1;", line(10, 10, 11, 10, 4)},  // separators
        DrawCase{"", Pixels{}}),
    [](const ::testing::TestParamInfo<DrawCase>& tested) {
      return caseName(tested.index, tested.param.commands);
    });

TEST(DrawMacro, PenAndColourCarryFromOneStringToTheNext) {
  TestMachine m;
  m.screen.runDrawString("BM20,30C6");
  m.screen.runDrawString("R2");
  m.screen.runDrawString("D1");
  // The first string only moves the pen. R2 then ends at (22,30), which is where D1 in the third
  // string has to start.
  EXPECT_EQ(litPixels(m.screen), line(20, 30, 22, 30, 6) + line(22, 30, 22, 31, 6));
  EXPECT_EQ(ScreenProbe::pen(m.screen).x, 22);
  EXPECT_EQ(ScreenProbe::pen(m.screen).y, 31);
  EXPECT_EQ(ScreenProbe::pen(m.screen).colour, 6);
}

// Scale 8 doubles the distance and a quarter turn anticlockwise makes right into up, so R1 in the
// second string goes from y 30 to y 28.
TEST(DrawMacro, ScaleAndTurnCarryToo) {
  TestMachine m;
  m.screen.runDrawString("BM20,30C6S8A1");
  m.screen.runDrawString("R1");
  EXPECT_EQ(litPixels(m.screen), line(20, 30, 20, 28, 6));
}

TEST(DrawMacro, BAndNApplyToTheNextMoveOnly) {
  TestMachine m;
  // With B the R5 leaves no pixels, and with N the pen returns to x 10. Had B stayed in force, the
  // R1 would draw nothing.
  m.screen.runDrawString("BM10,10C4BNR5R1");  // back to (10,10) without drawing, then a line
  EXPECT_EQ(litPixels(m.screen), line(10, 10, 11, 10, 4));
}

TEST(DrawMacro, AFreshScreenStartsThePenInTheMiddle) {
  TestMachine m;
  // No position is given, so the line shows where the pen starts: (160,100) on the 320 by 200
  // screen.
  m.screen.runDrawString("C3R1");
  EXPECT_EQ(litPixels(m.screen), line(160, 100, 161, 100, 3));
}

class DrawMacroErrorTest : public ::testing::TestWithParam<const char*> {};

// Several strings sit just past a limit that the table above accepts: six digits where five are
// read, and TA361 where TA360 is a full turn. Others break off before a number, or, like R1Z, go
// wrong after a valid command.
TEST_P(DrawMacroErrorTest, IsAScreenError) {
  TestMachine m;
  // An exception of an unrelated type fails the test just as a string that is accepted does.
  EXPECT_THROW(m.screen.runDrawString(GetParam()), ScreenError) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Malformed, DrawMacroErrorTest,
                         ::testing::Values("Q", "R1Z", "R123456", "U+", "U-", "M10", "M10,", "M,5",
                                           "M+,3", "M10;5", "C", "C-", "C256", "C-1", "X", "XA$;",
                                           "T", "T5", "TB", "TA", "TA361", "TA-361", "A", "A4",
                                           "S0", "S256", "P", "P5", "P5,", "P256,1", "R3.5", "U=I;",
                                           "R1#"),
                         [](const ::testing::TestParamInfo<const char*>& tested) {
                           return caseName(tested.index, tested.param);
                         });

}  // namespace
