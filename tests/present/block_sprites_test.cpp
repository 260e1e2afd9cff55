/*
 * Checks that the block images are cut from the right rectangles of a picture file and painted
 * whole at the right place. The fixture writes a made-up picture with a different fill colour for
 * each kind of image, captures the sprites from it and then floods the screen with colour 5. Each
 * painting test calls one painter and reads the pixels back, so a 5 means that nothing was painted
 * there. The capture has to come before the flood.
 */
#include "present/block_sprites.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "present/default_palette.h"
#include "support/screen_probe.h"
#include "support/test_support.h"

namespace {

// A block picture in which every image is filled with a colour of its own, with a marker pixel
// so that a shifted copy shows.
constexpr int kShapeFill[7] = {21, 22, 23, 24, 25, 26, 27};
constexpr int kSpecial1Fill = 31;
constexpr int kSpecial2Fill = 32;
constexpr int kMeterFill = 33;
// Differs from the fills, from the 7 around the images and from the 5 of the flooded screen, so it
// can only come from a captured image.
constexpr int kMarker = 99;

// The file is the seven header bytes followed by the frame's pixels, one byte each, row after row.
// The stream closes on return, so the picture is complete on disk before a capture opens it.
void writePicture(const std::filesystem::path& file, const Frame& frame) {
  const unsigned char header[7] = {0xFD, 0x00, 0xA0, 0x00, 0x00, 0x00, 0xFA};
  // Binary mode matters because a text stream may translate bytes that look like line ends, which
  // would shift the pixels after them.
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), 7);
  out.write(reinterpret_cast<const char*>(frame.data()), kScreenPixels);
}

Frame fixturePicture() {
  Frame f{};
  // A capture that reaches past an image's edge picks up 7, which is not the fill of an image.
  f.fill(7);  // everything outside the images
  // Both corners are inclusive, so a 10x10 image at x 20 runs from 20 to 29.
  auto fill = [&](int x1, int y1, int x2, int y2, int c) {
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x)
        f[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(c);
    // Set after the loops, which would otherwise paint over it. It sits in the second column of
    // the top row, so a copy shifted by one pixel either way no longer matches.
    f[static_cast<std::size_t>(y1 * kScreenWidth + x1 + 1)] = kMarker;
  };
  for (int i = 0; i < 7; ++i) fill(10 * i, 0, 10 * i + 9, 9, kShapeFill[i]);
  for (int kind = 0; kind < 2; ++kind) {
    const int x = place::kSpecialImageX[kind];
    fill(x, 0, x + 9, 9, kind == 0 ? kSpecial1Fill : kSpecial2Fill);
  }
  const place::Rect& meter = place::kMeterImage;
  fill(meter.x1, meter.y1, meter.x2, meter.y2, kMeterFill);
  // Filled without the helper, since its marker would break the test that expects this image to be
  // 100 zero bytes.
  const place::Rect& erase = place::kEraseImage;
  for (int y = erase.y1; y <= erase.y2; ++y)
    for (int x = erase.x1; x <= erase.x2; ++x)
      f[static_cast<std::size_t>(y * kScreenWidth + x)] = 0;
  return f;
}

class BlockSpritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writePicture(dir_.path() / "BLOCKS.PIC", fixturePicture());
    // The blocks file is given by its bare name, so this directory must be in force before the
    // capture looks for it.
    ScopedEnvironment cwd(dir_.path());
    m_.game.state.blocksFile = "BLOCKS.PIC";
    captureBlockSprites(m_.game.screen, m_.game.state.blocksFile, m_.game.sprites);
    // Painting over the whole frame also removes whatever the capture left on the screen.
    ScreenProbe::frame(m_.screen).fill(5);  // a screen to paint on
  }

  // The fill colour of the 10x10 cell painted at (x, y), or -1 when it is not one whole image.
  int cellAt(int x, int y) const {
    // Takes the top-left pixel as the fill, then requires the marker beside it and the same fill
    // in the other 98 pixels. On the flooded screen the marker test fails first, so the answer
    // there is -1 and not 5.
    const int fill = m_.screen.readPixel(x, y);
    if (m_.screen.readPixel(x + 1, y) != kMarker) return -1;
    for (int dy = 0; dy < 10; ++dy)
      for (int dx = 0; dx < 10; ++dx) {
        if (dx == 1 && dy == 0) continue;
        if (m_.screen.readPixel(x + dx, y + dy) != fill) return -1;
      }
    return fill;
  }

  bool untouched() const {
    for (const auto p : m_.screen.frame())
      if (p != 5) return false;
    return true;
  }

  // Declared before the machine and therefore destroyed after it, so the directory outlives the
  // machine that read from it.
  TempDir dir_;
  TestMachine m_;
};

TEST_F(BlockSpritesTest, CapturesEveryImageFromItsRectangle) {
  const BlockSprites& s = m_.game.sprites;
  for (std::size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(s.shapeImage[i].width, 10);
    EXPECT_EQ(s.shapeImage[i].height, 10);
    // The first corner, the marker and the last corner together pin down the rectangle: an offset
    // or a size wrong by one changes at least one of them.
    EXPECT_EQ(s.shapeImage[i].at(0, 0), kShapeFill[i]);
    EXPECT_EQ(s.shapeImage[i].at(1, 0), kMarker);
    EXPECT_EQ(s.shapeImage[i].at(9, 9), kShapeFill[i]);
  }
  // The array counts from 0 and the kinds from 1, so index 0 holds the image of kind 1.
  EXPECT_EQ(s.specialImage[0].at(0, 0), kSpecial1Fill);
  EXPECT_EQ(s.specialImage[1].at(0, 0), kSpecial2Fill);
  EXPECT_EQ(s.specialImage[1].at(1, 0), kMarker);
  EXPECT_EQ(s.meterImage.width, 40);
  EXPECT_EQ(s.meterImage.height, 10);
  EXPECT_EQ(s.meterImage.at(39, 9), kMeterFill);
  EXPECT_EQ(s.eraseImage.width, 10);
  // Comparing the whole vector also fixes its length: 10 by 10 pixels with no padding between
  // rows.
  EXPECT_EQ(s.eraseImage.pixels, std::vector<std::uint8_t>(100, 0));
}

TEST(CaptureBlockSprites, LeavesEveryColourButZeroBlack) {
  TempDir dir;
  writePicture(dir.path() / "blocks.pic", fixturePicture());  // found whatever its case
  ScopedEnvironment cwd(dir.path());
  TestMachine m;
  m.game.state.blocksFile = "BLOCKS.PIC";
  // Gives entry 0 a red of 14, since a black entry could not show whether the capture had left it
  // alone or blackened it.
  m.screen.setPaletteEntry(0, 14);
  captureBlockSprites(m.game.screen, m.game.state.blocksFile, m.game.sprites);
  EXPECT_EQ(m.screen.palette()[0], (Rgb6{14, 0, 0}));
  for (std::size_t i = 1; i <= 255; ++i) EXPECT_EQ(m.screen.palette()[i], Rgb6{}) << i;
}

struct ShapeCellCase {
  int specialKind, specialCell, shape, n;
  // The value 5 is free for this because no image of the fixture is filled with it.
  int expected;  // fill colour, or 5 when nothing is painted
};

class PaintShapeCellTest : public BlockSpritesTest,
                           public ::testing::WithParamInterface<ShapeCellCase> {};

TEST_P(PaintShapeCellTest, PaintsTheRightImage) {
  const ShapeCellCase& c = GetParam();
  // The braces give the cell first and the kind second, the reverse of the order in the case
  // struct. Both are plain ints, so a swap would still compile.
  paintShapeCell(m_.screen, m_.game.sprites, c.shape, c.n, {c.specialCell, c.specialKind}, 73,
                 45);  // off the grid on purpose
  // Needs its own branch because cellAt returns -1 for an unpainted place. It also looks at the
  // whole screen, so a cell painted somewhere else fails too.
  if (c.expected == 5) {
    EXPECT_TRUE(untouched());
  } else {
    EXPECT_EQ(cellAt(73, 45), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PaintShapeCellTest,
    ::testing::Values(
        ShapeCellCase{.specialKind = 2, .specialCell = 3, .shape = 5, .n = 1, .expected = 25},
        ShapeCellCase{.specialKind = 2, .specialCell = 3, .shape = 5, .n = 2, .expected = 25},
        ShapeCellCase{
            .specialKind = 2, .specialCell = 3, .shape = 5, .n = 3, .expected = kSpecial2Fill},
        ShapeCellCase{.specialKind = 2, .specialCell = 3, .shape = 5, .n = 4, .expected = 25},
        ShapeCellCase{.specialKind = 0, .specialCell = 0, .shape = 1, .n = 1, .expected = 21},
        ShapeCellCase{.specialKind = 0, .specialCell = 0, .shape = 7, .n = 4, .expected = 27},
        ShapeCellCase{
            .specialKind = 1, .specialCell = 1, .shape = 2, .n = 1, .expected = kSpecial1Fill},
        ShapeCellCase{.specialKind = 1, .specialCell = 4, .shape = 2, .n = 1, .expected = 22},
        ShapeCellCase{.specialKind = 3,
                      .specialCell = 2,
                      .shape = 4,
                      .n = 2,
                      .expected = 5},  // no image of kind 3: nothing
        ShapeCellCase{.specialKind = 0, .specialCell = 2, .shape = 4, .n = 2, .expected = 5}),
    [](const ::testing::TestParamInfo<ShapeCellCase>& tested) {
      // Test names must be unique and free of punctuation, so the four inputs are joined by words.
      // A new row that repeats all four would clash.
      const ShapeCellCase& c = tested.param;
      return "Shape" + std::to_string(c.shape) + "Cell" + std::to_string(c.n) + "Special" +
             std::to_string(c.specialKind) + "At" + std::to_string(c.specialCell);
    });

TEST_F(BlockSpritesTest, FourCellsWithASpecialThird) {
  // The special is cell 3 of kind 2, so of the cells at x 10, 20, 30 and 40 only the one at 30
  // gets the special image.
  for (int n = 1; n <= 4; ++n)
    paintShapeCell(m_.screen, m_.game.sprites, 5, n, {3, 2}, 10 * n, 100);
  EXPECT_EQ(cellAt(10, 100), 25);
  EXPECT_EQ(cellAt(20, 100), 25);
  EXPECT_EQ(cellAt(30, 100), kSpecial2Fill);
  EXPECT_EQ(cellAt(40, 100), 25);
}

struct ClassCase {
  CellClass cellClass;
  int expected;  // fill colour, 5 when nothing is painted
};

class PaintClassCellTest : public BlockSpritesTest,
                           public ::testing::WithParamInterface<ClassCase> {};

TEST_P(PaintClassCellTest, PaintsByClass) {
  paintClassCell(m_.game.screen, m_.game.sprites, GetParam().cellClass, 62, 37);
  if (GetParam().expected == 5) {
    EXPECT_TRUE(untouched());
  } else {
    EXPECT_EQ(cellAt(62, 37), GetParam().expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PaintClassCellTest,
                         ::testing::Values(ClassCase{1, 21}, ClassCase{4, 24}, ClassCase{7, 27},
                                           ClassCase{9, kSpecial2Fill},   // crossed:
                                           ClassCase{10, kSpecial1Fill},  // 9 is kind 2
                                           ClassCase{0, 5}, ClassCase{11, 5}, ClassCase{-1, 5}),
                         [](const ::testing::TestParamInfo<ClassCase>& tested) {
                           // A minus sign is not allowed in a test name, so class -1 becomes
                           // ClassMinus1.
                           const int cellClass = tested.param.cellClass;
                           return cellClass < 0 ? "ClassMinus" + std::to_string(-cellClass)
                                                : "Class" + std::to_string(cellClass);
                         });

TEST_F(BlockSpritesTest, ClassEightIsTheFloorPatch) {
  const int floor = place::kFloorTop;
  // Class 8 has no captured image: the patch is drawn in two colours, so the test reads pixels
  // instead of using cellAt.
  paintClassCell(m_.game.screen, m_.game.sprites, 8, 100, floor);
  for (int x = 100; x <= 109; ++x) EXPECT_EQ(m_.screen.readPixel(x, floor), colour::kFloorLine);
  EXPECT_EQ(m_.screen.readPixel(105, floor + 3), colour::kPanel);
}

TEST_F(BlockSpritesTest, FloorPatchCoversSixRowsOfItsCell) {
  const int floor = place::kFloorTop;
  paintFloorPatch(m_.game.screen, 100, floor);
  // The scan starts two rows above the patch, runs to the bottom of the screen and takes two
  // columns on either side, so spilled pixels show as well as missing ones.
  for (int y = floor - 2; y < kScreenHeight; ++y) {
    for (int x = 98; x <= 111; ++x) {
      int expected = 5;
      if (x >= 100 && x <= 109 && y == floor) expected = colour::kFloorLine;
      if (x >= 100 && x <= 109 && y >= floor + 1 && y <= floor + 5) expected = colour::kPanel;
      EXPECT_EQ(m_.screen.readPixel(x, y), expected) << x << "," << y;
    }
  }
}

TEST_F(BlockSpritesTest, EraseLeavesAnEmptySquare) {
  eraseCell(m_.game.screen, m_.game.sprites, 55, 43);
  // The scan is one pixel wider than the cell on each side. From (55,43) the cell covers x 55 to
  // 64 and y 43 to 52, and the ring around it must still be 5.
  for (int y = 42; y <= 53; ++y) {
    for (int x = 54; x <= 65; ++x) {
      const bool inside = x >= 55 && x <= 64 && y >= 43 && y <= 52;
      EXPECT_EQ(m_.screen.readPixel(x, y), inside ? 0 : 5) << x << "," << y;
    }
  }
}

}  // namespace
