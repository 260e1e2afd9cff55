#include "panel/play_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/default_palette.h"
#include "support/test_support.h"

namespace {

constexpr int kBackdrop = 200;

// A play-screen picture of one colour, and a font whose every glyph is a dot at the pen, so
// that what drawPlayScreen writes shows as dots where each character began.
class PlayScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const unsigned char header[7] = {0xFD, 0x00, 0xA0, 0x00, 0x00, 0x00, 0xFA};
    std::ofstream out(dir_.path() / "screen.pic", std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), 7);
    const std::vector<char> pixels(kScreenPixels, static_cast<char>(kBackdrop));
    out.write(pixels.data(), kScreenPixels);
    out.close();
    for (auto& glyph : m_.game.font.glyphs) glyph = "R0";
    m_.game.state.screenFile = "SCREEN.PIC";
  }

  void draw() {
    ScopedEnvironment cwd(dir_.path());
    drawPlayScreen(m_.game);
  }

  // The x of every pixel in row y that is not the backdrop or the delay box.
  std::vector<int> dotsInRow(int y, int colour) const {
    std::vector<int> xs;
    for (int x = 0; x < kScreenWidth; ++x) {
      if (m_.screen.readPixel(x, y) == colour) xs.push_back(x);
    }
    return xs;
  }

  TempDir dir_;
  TestMachine m_;
};

TEST_F(PlayScreenTest, WritesDelayLabelValueAndLevel) {
  m_.game.state.dropDelay = 12;
  m_.game.state.level = 3;
  draw();
  // "Delay" from 250, then 12 from 298 with no blank before it, all in colour 38.
  EXPECT_EQ(dotsInRow(116, 38), (std::vector<int>{250, 258, 266, 274, 282, 298, 306}));
  // The level's digit at 222: the leading blank takes 214 to 221.
  EXPECT_EQ(dotsInRow(116, 46), (std::vector<int>{222}));
}

TEST_F(PlayScreenTest, StartUpValuesShowDelayZeroAndLevelOne) {
  m_.game.state.dropDelay = 0;
  m_.game.state.level = 1;
  draw();
  EXPECT_EQ(dotsInRow(116, 38), (std::vector<int>{250, 258, 266, 274, 282, 298}));
  EXPECT_EQ(dotsInRow(116, 46), (std::vector<int>{222}));
  m_.game.state.level = 10;
  draw();
  EXPECT_EQ(dotsInRow(116, 46), (std::vector<int>{222, 230}));
}

TEST_F(PlayScreenTest, FillsTheDelayBoxButNotTheLevelBox) {
  m_.game.state.level = 1;
  draw();
  for (int y = 115; y <= 127; ++y) {
    for (int x = 296; x <= 316; ++x) {
      const bool box = x >= 298 && x <= 314 && y >= 116 && y <= 126;
      const int c = m_.screen.readPixel(x, y);
      if (box) {
        EXPECT_TRUE(c == 183 || (c == 38 && y == 116)) << x << "," << y;
      } else {
        EXPECT_EQ(c, kBackdrop) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(m_.screen.readPixel(230, 120), kBackdrop);  // the picture supplies the level box
}

TEST_F(PlayScreenTest, ShowsThePictureInTheDefaultPalette) {
  m_.screen.setPaletteEntry(7, 0);
  draw();
  EXPECT_EQ(m_.screen.palette(), defaultVgaPalette());
  EXPECT_EQ(m_.screen.readPixel(0, 0), kBackdrop);
  EXPECT_EQ(m_.screen.readPixel(319, 199), kBackdrop);
}

}  // namespace
