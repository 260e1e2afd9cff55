/*
 * Checks drawText, which draws a string with the game's vector glyphs, and loadFont, which fills
 * those glyphs from a file. Most drawing tests swap in a made-up font whose marks are easy to
 * measure, draw at a known place and read the pixels back from the screen. The loading tests write
 * a font file into a scratch folder and enter that folder before the call, because loadFont is
 * given no path.
 */
#include "present/vector_font.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/screen_probe.h"
#include "support/test_support.h"

namespace {

// A font in which glyph k draws a horizontal line k pixels long from the pen, so the glyph that a
// character chose can be read off the screen.
void useLineFont(Game& game) {
  // Glyph k sits at index k - 1. "Rk" lights the pen's own pixel and k more to its right, so glyph
  // 3 drawn from x = 20 covers columns 20 to 23.
  for (int k = 1; k <= 36; ++k) {
    std::string& glyph = game.font.glyphs[static_cast<std::size_t>(k - 1)];
    glyph = "R";
    glyph += std::to_string(k);
  }
}

// A font in which every glyph is one dot at the pen: the dots show where each glyph began.
void useDotFont(Game& game) {
  // A move of zero length still lights the pixel under the pen.
  for (auto& glyph : game.font.glyphs) glyph = "R0";
}

// Counts the lit pixels to the right of x without x itself, which gives back the k of "Rk". The
// line must be followed by an unlit pixel, or the count runs on into the next mark.
int lineLengthAt(const ScreenServices& screen, int x, int y) {
  int length = 0;
  while (screen.readPixel(x + length + 1, y) > 0) ++length;
  return length;
}

// Columns come out in ascending order, so the result can be compared directly with an expected
// list.
std::vector<int> litColumns(const ScreenServices& screen, int y) {
  std::vector<int> xs;
  for (int x = 0; x < kScreenWidth; ++x) {
    if (screen.readPixel(x, y) > 0) xs.push_back(x);
  }
  return xs;
}

// Looks at the whole frame, so a stray mark anywhere changes the count.
int litCount(const ScreenServices& screen) {
  int n = 0;
  for (const auto p : screen.frame()) n += p != 0;
  return n;
}

struct GlyphCase {
  char character;
  // Letters take 1 to 26 in either case and digits 27 to 36: '5' gives 27 + 5 = 32.
  int glyph;  // 1..36
};

class GlyphChoiceTest : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(GlyphChoiceTest, CharacterDrawsItsGlyph) {
  TestMachine m;
  useLineFont(m.game);
  // drawText moves this variable along as it draws, so the checks below repeat the starting column
  // as a plain 20.
  int x = 20;
  drawText(m.game.screen, m.game.font, x, 50, 9, std::string(1, GetParam().character));
  EXPECT_EQ(lineLengthAt(m.screen, 20, 50), GetParam().glyph);
  EXPECT_EQ(m.screen.readPixel(20, 50), 9);
  EXPECT_EQ(x, 28);
}

INSTANTIATE_TEST_SUITE_P(Table, GlyphChoiceTest,
                         ::testing::Values(GlyphCase{'A', 1}, GlyphCase{'Z', 26}, GlyphCase{'a', 1},
                                           GlyphCase{'z', 26}, GlyphCase{'m', 13},
                                           GlyphCase{'0', 27}, GlyphCase{'9', 36},
                                           GlyphCase{'5', 32}),
                         [](const ::testing::TestParamInfo<GlyphCase>& tested) {
                           const char c = tested.param.character;
                           if (std::isdigit(static_cast<unsigned char>(c)))
                             return std::string("Digit") + c;
                           // The prefix keeps 'A' and 'a' apart, since test names must differ
                           // within a suite: 'a' becomes SmallA.
                           return std::string(c >= 'a' ? "Small" : "") +
                                  static_cast<char>(c >= 'a' ? c - 'a' + 'A' : c);
                         });

class NoGlyphTest : public ::testing::TestWithParam<char> {};

TEST_P(NoGlyphTest, DrawsNothingButAdvances) {
  TestMachine m;
  useLineFont(m.game);
  int x = 20;
  // Built from a count and a character, the string keeps '\0' as a real character of length one.
  drawText(m.game.screen, m.game.font, x, 50, 9, std::string(1, GetParam()));
  EXPECT_EQ(litCount(m.screen), 0);
  EXPECT_EQ(x, 28);
}

// '@', '[', '`', '{', '/' and ':' are the direct neighbours of the letter and digit ranges, so a
// range check that is off by one shows here. '\xC4' is negative where char is signed.
INSTANTIATE_TEST_SUITE_P(Table, NoGlyphTest,
                         ::testing::Values(' ', '.', '@', '[', '`', '{', '/', ':', '\0', '\xC4'),
                         [](const ::testing::TestParamInfo<char>& tested) {
                           // The cast gives Code196 for '\xC4'; a negative number would put a
                           // minus sign into the name, which is not allowed there.
                           return "Code" + std::to_string(static_cast<unsigned char>(tested.param));
                         });

struct AdvanceCase {
  const char* text;
  int x;
  std::vector<int> glyphsAt;  // where the dots of the glyphs fall
  // The start plus 8 per character, blanks included: "  MAIN MENU" has 11 characters, so 58 + 88 =
  // 146.
  int xAfter;
};

class AdvanceTest : public ::testing::TestWithParam<AdvanceCase> {};

TEST_P(AdvanceTest, MovesEightPixelsPerCharacter) {
  TestMachine m;
  useDotFont(m.game);
  int x = GetParam().x;
  drawText(m.game.screen, m.game.font, x, 30, 72, GetParam().text);
  EXPECT_EQ(litColumns(m.screen, 30), GetParam().glyphsAt);
  EXPECT_EQ(x, GetParam().xAfter);
}

// The " 3" case passes only while kLevelBox.x1 equals kNumberX + 8, so it ties the two layout
// constants together: the digit after the blank must land on the box's left edge.
INSTANTIATE_TEST_SUITE_P(
    Table, AdvanceTest,
    ::testing::Values(AdvanceCase{.text = "  MAIN MENU",
                                  .x = 58,
                                  .glyphsAt = {74, 82, 90, 98, 114, 122, 130, 138},
                                  .xAfter = 146},
                      AdvanceCase{
                          .text = "level ", .x = 0, .glyphsAt = {0, 8, 16, 24, 32}, .xAfter = 48},
                      AdvanceCase{.text = " 3",
                                  .x = place::kNumberX,
                                  .glyphsAt = {place::kLevelBox.x1},
                                  .xAfter = place::kLevelBox.x1 + 8},
                      AdvanceCase{.text = "12",
                                  .x = place::kDelayBox.x1,
                                  .glyphsAt = {place::kDelayBox.x1, place::kDelayBox.x1 + 8},
                                  .xAfter = place::kDelayBox.x1 + 16},
                      AdvanceCase{.text = "", .x = 40, .glyphsAt = {}, .xAfter = 40},
                      AdvanceCase{.text = "A.B", .x = 10, .glyphsAt = {10, 26}, .xAfter = 34}),
    [](const ::testing::TestParamInfo<AdvanceCase>& tested) {
      // The start column helps to tell the names apart, as characters other than letters and
      // digits all turn into underscores; the empty text becomes From40_.
      std::string name = "From" + std::to_string(tested.param.x) + "_";
      for (const char c : std::string_view(tested.param.text))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(DrawText, LiftsThePenToEachCellAndSetsTheColour) {
  TestMachine m;
  useLineFont(m.game);
  m.screen.runDrawString("BM5,5C3");  // a pen left elsewhere draws no line to the text
  int x = 100;
  drawText(m.game.screen, m.game.font, x, 60, 12, "AB");
  // A lights columns 100 and 101, B lights 108 to 110. A line dragged from (5,5) would add to
  // these five pixels.
  EXPECT_EQ(litCount(m.screen), 2 + 3);
  EXPECT_EQ(m.screen.readPixel(100, 60), 12);
  EXPECT_EQ(m.screen.readPixel(108, 60), 12);
  // The text's colour stays set after the call, replacing the 3 chosen above.
  EXPECT_EQ(ScreenProbe::pen(m.screen).colour, 12);
}

TEST(DrawText, LowerCaseLooksLikeCapitals) {
  TestMachine lower, upper;
  TempDir dir;
  std::filesystem::copy_file(sourceDir() / "data" / "FONT.DAT", dir.path() / "FONT.DAT");
  // Must come before loadFont, which looks for the copied file in the current folder. Being
  // declared after dir, it is also destroyed before it.
  ScopedEnvironment cwd(dir.path());
  loadFont(lower.game.screen, lower.game.font);
  loadFont(upper.game.screen, upper.game.font);
  int x1 = 60, x2 = 60;
  drawText(lower.game.screen, lower.game.font, x1, 40, 122, "set level");
  drawText(upper.game.screen, upper.game.font, x2, 40, 122, "SET LEVEL");
  // Without this, two blank frames would pass the comparison below.
  EXPECT_GT(litCount(lower.screen), 0);
  EXPECT_EQ(lower.screen.frame(), upper.screen.frame());
}

// loadFont, on font files written into a scratch folder.
class LoadFontTest : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text) {
    // Binary mode keeps each "\r\n" exactly as given, and the temporary stream closes at the end
    // of the statement, so the bytes are on disk before loadFont runs.
    std::ofstream(dir_.path() / name, std::ios::binary) << text;
  }
  // Item i is the quoted text "Ri", so a glyph's content tells which item it was read from.
  static std::string lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i) text += "\"R" + std::to_string(i) + "\"\r\n";
    return text;
  }
  TempDir dir_;
  TestMachine m_;
};

TEST_F(LoadFontTest, ReadsThirtySixGlyphsWhateverTheCaseOfTheName) {
  write("FONT.DAT", lines(36));
  ScopedEnvironment cwd(dir_.path());
  loadFont(m_.game.screen, m_.game.font);
  EXPECT_EQ(m_.game.font.glyphs[0], "R1");
  EXPECT_EQ(m_.game.font.glyphs[35], "R36");
}

TEST_F(LoadFontTest, ItemsAfterTheThirtySixthAreIgnored) {
  // A lower-case name here and capitals in the test above: both must be found, also where the file
  // system tells them apart. The extra items start at the 37th, and the last glyph must still be
  // R36.
  write("font.dat", lines(36) + "\"Q\"\r\nnot, even, \"closed");
  ScopedEnvironment cwd(dir_.path());
  loadFont(m_.game.screen, m_.game.font);
  EXPECT_EQ(m_.game.font.glyphs[35], "R36");
}

TEST_F(LoadFontTest, ThirtyFiveItemsReadPastTheEnd) {
  // The line end after item 35 opens no new item, so the request for the 36th finds nothing.
  write("FONT.DAT", lines(35));
  ScopedEnvironment cwd(dir_.path());
  try {
    loadFont(m_.game.screen, m_.game.font);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    // Searching backwards from position 0 can match only at the very start, so the message has to
    // begin with the file's name.
    EXPECT_EQ(what.rfind("FONT.DAT: ", 0), 0u) << what;
    EXPECT_NE(what.find("past the end of the file"), std::string::npos) << what;
  }
}

TEST_F(LoadFontTest, AMissingFileIsAnError) {
  // Nothing was written, so the folder holds no font file under any spelling.
  ScopedEnvironment cwd(dir_.path());
  EXPECT_THROW(loadFont(m_.game.screen, m_.game.font), std::runtime_error);
}

}  // namespace
