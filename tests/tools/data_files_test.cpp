// The four data files in data/: the art's constraints, the font's form, and that the committed
// pictures are what the generator paints today.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "present/default_palette.h"
#include "present/text_items.h"
#include "present/vector_font.h"
#include "support/screen_probe.h"
#include "support/sim_run.h"
#include "support/test_support.h"

namespace {

// Checks the committed data files through the same constants, such as colours and screen places,
// that the program code declares. Pictures are loaded into frames once per suite, and the tests
// then read single pixels out of them by coordinates. Glyphs can't be read that way, so each is
// drawn on a fresh simulated screen and compared as a set of lit pixels. The last tests work on
// whole files: the generator is run into a temporary folder for a byte comparison, PNG headers are
// read at fixed offsets, and the program is started on a deliberately shortened font.
const std::set<int> kSignatures = {
    colour::kShapeSignature[0], colour::kShapeSignature[1], colour::kShapeSignature[2],
    colour::kShapeSignature[3], colour::kShapeSignature[4], colour::kShapeSignature[5],
    colour::kShapeSignature[6], colour::kGemSignature,      colour::kBombSignature};
const std::set<int> kBlastColours = {colour::kBlastAqua, colour::kBlastTeal, colour::kBlastEmber};
// The sizes the desktop icon is installed at, in the hicolor theme.
const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// A picture file of data/, checked for its header and returned as a frame.
Frame loadDataPicture(const std::string& name) {
  // A picture file is a 7-byte header followed by one byte per pixel, row by row.
  const std::string bytes = readFileBytes(sourceDir() / "data" / name);
  Frame frame{};
  EXPECT_EQ(bytes.size(), 7u + kScreenPixels) << name;
  // EXPECT_EQ records the failure but lets the function go on, so this return is what keeps substr
  // and the pixel loop inside the bytes. The caller then gets a frame of zeros, and its own checks
  // may fail as well.
  if (bytes.size() != 7u + kScreenPixels) return frame;
  const std::string header = bytes.substr(0, 7);
  // The length 7 has to be given because the literal holds zero bytes; built from the bare
  // pointer, the string would stop at the first of them.
  EXPECT_EQ(header, std::string("\xFD\x00\xA0\x00\x00\x00\xFA", 7)) << name;
  for (int i = 0; i < kScreenPixels; ++i)
    frame[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(bytes[7 + static_cast<std::size_t>(i)]);
  return frame;
}

// Pixels lie row after row, so the index is y full widths plus x. Nothing checks the range: an x
// past the right edge silently reads from the next row.
int at(const Frame& f, int x, int y) {
  return f[static_cast<std::size_t>(y * kScreenWidth + x)];
}

struct CellImage {
  const char* name;
  int x;  // left edge in BLOCKS.PIC (top edge 0)
  int signature;
};

// The seven shapes must stay first and 10 pixels apart: later tests find shape n (counted from 0)
// at x = 10 * n without looking in this table.
const CellImage kCells[] = {
    {.name = "shape 1", .x = 0, .signature = colour::kShapeSignature[0]},
    {.name = "shape 2", .x = 10, .signature = colour::kShapeSignature[1]},
    {.name = "shape 3", .x = 20, .signature = colour::kShapeSignature[2]},
    {.name = "shape 4", .x = 30, .signature = colour::kShapeSignature[3]},
    {.name = "shape 5", .x = 40, .signature = colour::kShapeSignature[4]},
    {.name = "shape 6", .x = 50, .signature = colour::kShapeSignature[5]},
    {.name = "shape 7", .x = 60, .signature = colour::kShapeSignature[6]},
    {.name = "gem", .x = place::kSpecialImageX[0], .signature = colour::kGemSignature},
    {.name = "bomb", .x = place::kSpecialImageX[1], .signature = colour::kBombSignature}};

// The picture is loaded once, before the suite's first test, and shared by the tests through the
// static member. They must only read it, or the result of one would depend on which ran before.
class BlocksPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { blocks_ = loadDataPicture("BLOCKS.PIC"); }
  static Frame blocks_;
};
Frame BlocksPicture::blocks_{};

TEST_F(BlocksPicture, EveryCellCarriesItsSignatureAndABlastColour) {
  for (const CellImage& c : kCells) {
    // Column 5 is sampled in rows 1 and 8, just inside the top and bottom edges, while the blast
    // colour is looked for in row 0 of the same column.
    EXPECT_EQ(at(blocks_, c.x + 5, 1), c.signature) << c.name;
    EXPECT_EQ(at(blocks_, c.x + 5, 8), c.signature) << c.name;
    EXPECT_TRUE(kBlastColours.count(at(blocks_, c.x + 5, 0))) << c.name;
  }
  EXPECT_TRUE(kBlastColours.count(colour::kBombSignature)) << "the bomb's signature blasts";
}

TEST_F(BlocksPicture, NoCellHasAnEmptyPixel) {
  for (const CellImage& c : kCells)
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x)
        EXPECT_NE(at(blocks_, c.x + x, y), 0) << c.name << " " << x << "," << y;
}

TEST_F(BlocksPicture, OnlyTheGemIsAPairCell) {
  for (const CellImage& c : kCells) {
    // Comparing two truth values tests both directions: the gem must have the pair colour in its
    // top left pixel, and another cell must not.
    EXPECT_EQ(at(blocks_, c.x, 0) == colour::kPair, std::string(c.name) == "gem") << c.name;
  }
}

TEST_F(BlocksPicture, TheEmptyCellIsColourZero) {
  // The rectangles in place include their x2 and y2, hence the <= in this loop and the ones like
  // it.
  const place::Rect& erase = place::kEraseImage;
  for (int y = erase.y1; y <= erase.y2; ++y)
    for (int x = erase.x1; x <= erase.x2; ++x) EXPECT_EQ(at(blocks_, x, y), 0) << x << "," << y;
}

double luminance(int index) {
  const Rgb6& c = defaultVgaPalette()[static_cast<std::size_t>(index)];
  // The weights add up to 1, so a grey with r = g = b = 20 has luminance 20.
  return 0.30 * c.r + 0.59 * c.g + 0.11 * c.b;
}

TEST_F(BlocksPicture, ShapesAreBevelledLightAboveDarkBelow) {
  for (int shape = 0; shape < 7; ++shape) {
    const int x0 = 10 * shape;
    double light = 0, dark = 0;
    // The corners 0 and 9 are left out because the top right and bottom left ones belong to a
    // light and a dark edge at once. That leaves 16 samples on each side, so the two sums can be
    // compared directly.
    for (int i = 1; i < 9; ++i) {
      light += luminance(at(blocks_, x0 + i, 0)) + luminance(at(blocks_, x0, i));
      dark += luminance(at(blocks_, x0 + i, 9)) + luminance(at(blocks_, x0 + 9, i));
    }
    EXPECT_GT(light, 1.5 * dark) << "shape " << shape + 1;
  }
}

// The hue, in degrees, of the average colour of a shape's image.
double averageHue(const Frame& f, int x0) {
  // The sums are never divided by the 100 pixels: the angle depends on the ratios between them,
  // not on their size.
  double r = 0, g = 0, b = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const Rgb6& c = defaultVgaPalette()[static_cast<std::size_t>(at(f, x0 + x, y))];
      r += c.r;
      g += c.g;
      b += c.b;
    }
  const double pi = std::acos(-1.0);
  // Pure red gives atan2(0, 2r) = 0 degrees and pure green 120. Pure blue gives -120, which adding
  // 360 and taking the remainder turns into 240, so the result lies from 0 up to 360.
  return std::fmod(std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / pi + 360, 360);
}

TEST_F(BlocksPicture, SevenShapesInSevenHues) {
  for (int a = 0; a < 7; ++a)
    for (int b = a + 1; b < 7; ++b) {
      const double d = std::fabs(averageHue(blocks_, 10 * a) - averageHue(blocks_, 10 * b));
      // Hues lie on a circle, so the shorter way round counts: 350 and 10 are 340 apart by
      // subtraction but 20 apart here.
      EXPECT_GE(std::min(d, 360 - d), 20.0) << "shapes " << a + 1 << " and " << b + 1;
    }
}

class ScreenPicture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { screen_ = loadDataPicture("SCREEN.PIC"); }
  static Frame screen_;
};
Frame ScreenPicture::screen_{};

TEST_F(ScreenPicture, TheWellIsEmpty) {
  const place::Rect& well = place::kWell;
  // ASSERT_EQ ends the test at the first wrong pixel, so a filled well gives one message and not
  // one for each pixel.
  for (int y = well.y1; y <= well.y2; ++y)
    for (int x = well.x1; x <= well.x2; ++x) ASSERT_EQ(at(screen_, x, y), 0) << x << "," << y;
}

TEST_F(ScreenPicture, TheFloorIsSolidAndNeitherACellNorABlast) {
  // The floor is checked from its top row down to the bottom of the screen, but only across the
  // width of the well.
  for (int y = place::kFloorTop; y < kScreenHeight; ++y)
    for (int x = place::kWell.x1; x <= place::kWell.x2; ++x) {
      const int c = at(screen_, x, y);
      EXPECT_NE(c, 0) << x << "," << y;
      EXPECT_FALSE(kSignatures.count(c)) << x << "," << y << " colour " << c;
      EXPECT_FALSE(kBlastColours.count(c)) << x << "," << y << " colour " << c;
    }
}

TEST_F(ScreenPicture, TheFloorPatchRepairsTheFloorUnseen) {
  const int floor = place::kFloorTop;
  // The floor's top row must be one plain line with five rows of plain panel colour under it. Any
  // shading or pattern added to these six rows of the picture breaks this test.
  for (int x = place::kWell.x1; x <= place::kWell.x2; ++x) {
    EXPECT_EQ(at(screen_, x, floor), colour::kFloorLine) << x;
    for (int y = floor + 1; y <= floor + 5; ++y)
      EXPECT_EQ(at(screen_, x, y), colour::kPanel) << x << "," << y;
  }
}

TEST_F(ScreenPicture, TheWallBesideTheLastColumnMakesNoPair) {
  const place::Rect& well = place::kWell;
  // x2 + 1 is the first pixel column outside the well. The pair colour there is what marks the
  // gem's top left pixel in BLOCKS.PIC.
  for (int y = well.y1; y <= well.y2; ++y)
    EXPECT_NE(at(screen_, well.x2 + 1, y), colour::kPair) << y;
}

TEST_F(ScreenPicture, PanelBoxesAreFilledWithThePanelColour) {
  struct Box {
    const char* name;
    place::Rect r;
  };
  const Box boxes[] = {{"preview", place::kPreviewBox}, {"meter", place::kMeterColumn},
                       {"score", place::kScoreBox},     {"level", place::kLevelBox},
                       {"delay", place::kDelayBox},     {"level-up clear", place::kLevelUpClear}};
  for (const Box& b : boxes)
    for (int y = b.r.y1; y <= b.r.y2; ++y)
      for (int x = b.r.x1; x <= b.r.x2; ++x)
        EXPECT_EQ(at(screen_, x, y), colour::kPanel) << b.name << " " << x << "," << y;
}

// Whether the 10x10 image at (x0, y0) of `from` appears anywhere in `in`.
bool showsImage(const Frame& in, const Frame& from, int x0, int y0) {
  // Each position where a 10x10 square still fits is tried, the last row and column included. The
  // `same` in the inner loop conditions drops a position at its first differing pixel, which keeps
  // the full search cheap.
  for (int y = 0; y + 10 <= kScreenHeight; ++y)
    for (int x = 0; x + 10 <= kScreenWidth; ++x) {
      bool same = true;
      for (int dy = 0; dy < 10 && same; ++dy)
        for (int dx = 0; dx < 10 && same; ++dx)
          same = at(in, x + dx, y + dy) == at(from, x0 + dx, y0 + dy);
      if (same) return true;
    }
  return false;
}

TEST(InstructionsPicture, ShowsTheGemAndTheBombWithTheirOwnImages) {
  const Frame instructions = loadDataPicture("INSTRUCT.PIC");
  const Frame blocks = loadDataPicture("BLOCKS.PIC");
  // The images' corners are written out here, while kCells takes them from kSpecialImageX, so
  // moving an image means changing both.
  EXPECT_TRUE(showsImage(instructions, blocks, 80, 0)) << "gem";
  EXPECT_TRUE(showsImage(instructions, blocks, 90, 0)) << "bomb";
}

// The font file as the game reads it.
class FontFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The raw text is kept beside the parsed glyphs because the line ending test needs the quotes
    // and CR LF as they are in the file.
    text_ = readFileBytes(sourceDir() / "data" / "FONT.DAT");
    glyphs_ = readTextItems(text_, 36);
  }

  // The pixels a glyph sets when drawn from (100,100) in colour 9: (x, y) relative to the cell.
  static std::set<std::pair<int, int>> strokes(const std::string& glyph, int* stray = nullptr) {
    // A new machine for each glyph means that no pixel or pen setting is carried over from the one
    // before.
    TestMachine m;
    m.screen.runDrawString("BM100,100C9");
    m.screen.runDrawString(glyph);
    std::set<std::pair<int, int>> lit;
    int outside = 0;
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const int c = m.screen.readPixel(x, y);
        if (c == 0) continue;
        // The cell is 8x8, 100 to 107 both ways. A stray pixel is counted and still goes into the
        // set, so relative coordinates can be negative or above 7. A pixel drawn in colour 0 can't
        // be told from the background.
        if (c != 9 || x < 100 || x > 107 || y < 100 || y > 107) ++outside;
        lit.insert({x - 100, y - 100});
      }
    // A glyph leaves the colour, the scale and the turn as it found them.
    const DrawPen& pen = ScreenProbe::pen(m.screen);
    const bool penChanged =
        pen.colour != 9 || pen.scale != 4 || pen.quarterTurns != 0 || pen.angle != 0;
    // A changed pen adds 1 to the count of stray pixels, so a caller has one number to compare
    // with 0. A caller that passes no pointer gets no check of either.
    if (stray) *stray = outside + penChanged;
    return lit;
  }

  static std::string text_;
  static std::vector<std::string> glyphs_;
};
std::string FontFile::text_;
std::vector<std::string> FontFile::glyphs_;

TEST_F(FontFile, IsThirtySixQuotedLinesEndingInCrLf) {
  std::size_t lines = 0, pos = 0;
  while (pos < text_.size()) {
    const std::size_t end = text_.find("\r\n", pos);
    // This must be an ASSERT: with npos the step end + 2 would wrap round to 1 and the loop would
    // never finish.
    ASSERT_NE(end, std::string::npos) << "the last line has no CR LF";
    const std::string line = text_.substr(pos, end - pos);
    // A line that is a single quote mark would pass both the front and the back check, so the
    // length is tested too.
    EXPECT_GE(line.size(), 2u);
    EXPECT_EQ(line.front(), '"') << line;
    EXPECT_EQ(line.back(), '"') << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "a lone line feed";
    ++lines;
    pos = end + 2;
  }
  EXPECT_EQ(lines, 36u);
}

TEST_F(FontFile, EveryGlyphStaysInsideItsCellAndKeepsTheColour) {
  for (std::size_t i = 0; i < glyphs_.size(); ++i) {
    int stray = 0;
    const auto lit = strokes(glyphs_[i], &stray);
    EXPECT_FALSE(lit.empty()) << "glyph " << i + 1;
    EXPECT_EQ(stray, 0) << "glyph " << i + 1 << " " << glyphs_[i];
    // Clearing bit 0x20 folds ASCII lower case to upper, so 'c' (0x63) becomes 'C' (0x43). This
    // finds a colour command that strokes can't notice, such as one that sets colour 9 again.
    for (const char c : glyphs_[i]) EXPECT_NE(c & ~0x20, 'C') << "glyph " << i + 1;
  }
}

// Counts the pixels lit in exactly one of the two glyphs. For {(0,0), (1,0)} and {(1,0), (2,0)}
// the result is 2.
std::size_t pixelsApart(const std::set<std::pair<int, int>>& a,
                        const std::set<std::pair<int, int>>& b) {
  std::size_t differ = 0;
  for (const auto& p : a) differ += !b.count(p);
  for (const auto& p : b) differ += !a.count(p);
  return differ;
}

TEST_F(FontFile, NoTwoGlyphsLookAlike) {
  // This must follow the order of the glyphs in FONT.DAT, since a position in this string is used
  // as the index of the glyph's shape.
  const std::string names = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::vector<std::set<std::pair<int, int>>> shapes;
  for (const auto& g : glyphs_) shapes.push_back(strokes(g));
  for (std::size_t a = 0; a < shapes.size(); ++a)
    for (std::size_t b = a + 1; b < shapes.size(); ++b)
      EXPECT_GE(pixelsApart(shapes[a], shapes[b]), 3u) << names[a] << " and " << names[b];
  // The pairs a player could mix up differ clearly.
  for (const auto& [x, y] : {std::pair{'0', 'O'},
                             {'1', 'I'},
                             {'5', 'S'},
                             {'2', 'Z'},
                             {'8', 'B'},
                             {'8', 'S'},
                             {'8', '3'},
                             {'6', 'G'},
                             {'D', 'O'},
                             {'Q', 'O'}}) {
    // Q against O is held to the general limit of 3 pixels, the other listed pairs to 5.
    EXPECT_GE(pixelsApart(shapes[names.find(x)], shapes[names.find(y)]), x == 'Q' ? 3u : 5u)
        << x << " and " << y;
  }
}

// The generator paints the committed pictures, byte for byte.
TEST(DataFiles, CommittedPicturesAreWhatTheGeneratorPaints) {
  const std::filesystem::path generator = MOLDRAKE_ASSETGEN;
  ASSERT_TRUE(std::filesystem::exists(generator)) << generator;
  TempDir out;
  // The generator gets the temporary folder as its argument, so the committed files are not
  // overwritten. If it fails, its error output becomes the test's message.
  ASSERT_EQ(runProgramIn(out.path(), generator, {out.path().string()}), 0)
      << readFileBytes(out.path() / "err.txt");
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "INSTRUCT.PIC"}) {
    // The comparison is made inside EXPECT_TRUE because EXPECT_EQ would print the binary contents
    // of both files when they differ.
    EXPECT_TRUE(readFileBytes(out.path() / name) == readFileBytes(sourceDir() / "data" / name))
        << name << " differs from the generator's: run moldrake-assetgen data";
  }
  for (const int size : kIconSizes) {
    const std::string name = "icons/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
    EXPECT_TRUE(readFileBytes(out.path() / name) == readFileBytes(sourceDir() / "data" / name))
        << name << " differs from the generator's: run moldrake-assetgen data";
  }
}

std::uint32_t bigEndian32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  // The cast to unsigned char matters where char is signed: a byte of 0x80 or more would otherwise
  // be sign-extended and overwrite the higher bytes. The bytes 00 00 01 00 give 256. The caller
  // makes sure that four bytes are there.
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// The desktop's icon theme looks each size up by its folder name: every icon is a square PNG of
// its size with an alpha channel, and no other file lies beside them.
TEST(DataFiles, IconsAreSquareRgbaPngsOfTheThemeSizes) {
  std::set<std::string> expected, found;
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size) + ".png";
    expected.insert(name);
    const std::string bytes = readFileBytes(sourceDir() / "data" / "icons" / name);
    // 33 bytes are the 8-byte PNG signature and the whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4. The ASSERT keeps the fixed offsets below within the string; width starts at 16
    // and height at 20.
    ASSERT_GE(bytes.size(), 33u) << name;
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n") << name;
    EXPECT_EQ(bytes.substr(12, 4), "IHDR") << name;
    EXPECT_EQ(bigEndian32(bytes, 16), static_cast<std::uint32_t>(size)) << name;
    EXPECT_EQ(bigEndian32(bytes, 20), static_cast<std::uint32_t>(size)) << name;
    EXPECT_EQ(bytes[24], 8) << name << ": bit depth";
    EXPECT_EQ(bytes[25], 6) << name << ": colour type RGBA";
  }
  for (const auto& entry : std::filesystem::directory_iterator(sourceDir() / "data" / "icons"))
    found.insert(entry.path().filename().string());
  // Comparing whole sets reports a missing icon and an extra file alike.
  EXPECT_EQ(found, expected);
}

// A font file one glyph short ends the whole program through the program-error screen.
TEST(DataFiles, AFontOneItemShortEndsTheProgramWithAnError) {
  TempDir run;
  for (const char* name : {"BLOCKS.PIC", "SCREEN.PIC", "INSTRUCT.PIC"})
    std::filesystem::copy_file(sourceDir() / "data" / name, run.path() / name);
  const std::string font = readFileBytes(sourceDir() / "data" / "FONT.DAT");
  std::size_t cut = 0;
  // Each pass moves `cut` to just after the next CR LF, so after 35 passes it is the start of the
  // 36th line and substr keeps the 35 before it. This relies on the committed font having those
  // line ends.
  for (int line = 0; line < 35; ++line) cut = font.find("\r\n", cut) + 2;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the program is started. Binary mode keeps the CR LF pairs as they are.
  std::ofstream(run.path() / "FONT.DAT", std::ios::binary) << font.substr(0, cut);
  const SimResult r = runSim(run.path(), "wait 5\ntext\n");
  EXPECT_EQ(r.status, 1);
  const std::string& err = r.err;
  // Both texts are looked for, so that an error about some other file does not pass for this one.
  EXPECT_NE(err.find("Unknown program error"), std::string::npos) << err;
  EXPECT_NE(err.find("FONT.DAT"), std::string::npos) << err;
}

}  // namespace
