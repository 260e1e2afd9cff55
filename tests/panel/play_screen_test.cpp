#include "panel/play_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "present/default_palette.h"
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

  // The dots of text from x: one every 8 pixels, `count` of them.
  static std::vector<int> dotsFrom(int x, int count) {
    std::vector<int> xs;
    for (int i = 0; i < count; ++i) xs.push_back(x + 8 * i);
    return xs;
  }
  // "Delay" and then the delay's digits.
  static std::vector<int> delayDots(int digits) {
    std::vector<int> xs = dotsFrom(place::kDelayLabelX, 5);
    for (int x : dotsFrom(place::kDelayBox.x1, digits)) xs.push_back(x);
    return xs;
  }

  static constexpr int kTextY = place::kDelayBox.y1;  // the delay's and the level's row
  TempDir dir_;
  TestMachine m_;
};

TEST_F(PlayScreenTest, WritesDelayLabelValueAndLevel) {
  m_.game.state.dropDelay = 12;
  m_.game.state.level = 3;
  draw();
  // "Delay" from 250, then 12 from 298 with no blank before it, all in the delay's colour.
  EXPECT_EQ(dotsInRow(kTextY, colour::kDelayText), delayDots(2));
  // The level's digit at 222: the leading blank takes 214 to 221.
  EXPECT_EQ(dotsInRow(kTextY, colour::kLevelText), dotsFrom(place::kLevelBox.x1, 1));
}

TEST_F(PlayScreenTest, StartUpValuesShowDelayZeroAndLevelOne) {
  m_.game.state.dropDelay = 0;
  m_.game.state.level = 1;
  draw();
  EXPECT_EQ(dotsInRow(kTextY, colour::kDelayText), delayDots(1));
  EXPECT_EQ(dotsInRow(kTextY, colour::kLevelText), dotsFrom(place::kLevelBox.x1, 1));
  m_.game.state.level = 10;
  draw();
  EXPECT_EQ(dotsInRow(kTextY, colour::kLevelText), dotsFrom(place::kLevelBox.x1, 2));
}

TEST_F(PlayScreenTest, FillsTheDelayBoxButNotTheLevelBox) {
  m_.game.state.level = 1;
  draw();
  const place::Rect& delay = place::kDelayBox;
  for (int y = delay.y1 - 1; y <= delay.y2 + 1; ++y) {
    for (int x = delay.x1 - 2; x <= delay.x2 + 2; ++x) {
      const bool box = x >= delay.x1 && x <= delay.x2 && y >= delay.y1 && y <= delay.y2;
      const int c = m_.screen.readPixel(x, y);
      if (box) {
        EXPECT_TRUE(c == colour::kPanel || (c == colour::kDelayText && y == delay.y1))
            << x << "," << y;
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
  EXPECT_EQ(m_.screen.readPixel(kScreenWidth - 1, kScreenHeight - 1), kBackdrop);
}

}  // namespace
