#include "sdl/frame_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

TEST(ScaleTaps, SmallCases) {
  struct Case {
    int source, factor, target;
    std::vector<ScaleTap> expected;
  } cases[] = {
      {3, 1, 3, {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}}},  // 1:1 copies
      // A whole factor alone repeats each pixel, unsmoothed.
      {3, 2, 6, {{0, 0, 0}, {0, 0, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}, {2, 2, 0}}},
      // Doubled smoothly: centres fall a quarter and three quarters between pixels; the ends hold.
      {2, 1, 4, {{0, 0, 0}, {0, 1, 64}, {0, 1, 192}, {1, 1, 0}}},
      // Enlarged by 2, then stretched by 1.5: mixes only where two source pixels meet.
      {2, 2, 6, {{0, 0, 0}, {0, 0, 0}, {0, 1, 42}, {0, 1, 213}, {1, 1, 0}, {1, 1, 0}}},
      {4, 1, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << "x" << c.factor << "->" << c.target);
    const std::vector<ScaleTap> taps = scaleTaps(c.source, c.factor, c.target);
    ASSERT_EQ(taps.size(), c.expected.size());
    for (std::size_t i = 0; i < taps.size(); ++i) {
      EXPECT_EQ(taps[i].first, c.expected[i].first) << i;
      EXPECT_EQ(taps[i].second, c.expected[i].second) << i;
      EXPECT_EQ(taps[i].weight, c.expected[i].weight) << i;
    }
  }
}

// Every source line shows, in order, mixed only with its neighbours. Once the whole-number step
// is 2 or more, no line is doubled where its neighbour is not: every line shows unmixed, on a
// number of target lines that differs by at most one between any two. (Below 640 pixels wide
// the step is 1 and the stretch alone smooths every line.)
TEST(ScaleTaps, LinesStayEvenAtEveryWindowSize) {
  for (const int windowWidth : {320, 400, 640, 800, 959, 960, 1024, 1280, 1440, 1920, 2880}) {
    const ScreenLayout layout = layoutForWindow(windowWidth, windowWidth * 3 / 4);
    for (const auto& [source, target] :
         {std::pair{320, layout.width}, std::pair{200, layout.height}}) {
      SCOPED_TRACE(testing::Message() << "window " << windowWidth << ", " << source << " lines");
      const std::vector<ScaleTap> taps = scaleTaps(source, layout.factor, target);
      std::map<int, int> pure;
      int previous = 0;
      for (const ScaleTap& tap : taps) {
        ASSERT_GE(tap.first, previous);
        ASSERT_LE(tap.first, previous + 1);
        previous = tap.first;
        if (tap.weight == 0) {
          ASSERT_EQ(tap.second, tap.first);
          ++pure[tap.first];
        } else {
          ASSERT_EQ(tap.second, tap.first + 1);
          ASSERT_GT(tap.weight, 0);
          ASSERT_LT(tap.weight, 256);
        }
      }
      ASSERT_EQ(taps.back().first, source - 1);
      if (layout.factor < 2) continue;
      ASSERT_EQ(static_cast<int>(pure.size()), source);
      int fewest = target, most = 0;
      for (const auto& [line, count] : pure) {
        if (line == 0 || line == source - 1) continue;  // the edges also hold the half beyond
        fewest = std::min(fewest, count);
        most = std::max(most, count);
      }
      EXPECT_LE(most - fewest, 1);
    }
  }
}

TEST(BlendPixels, MixesEachChannelAlone) {
  struct Case {
    std::uint32_t a, b;
    int weight;
    std::uint32_t expected;
  } cases[] = {
      {0x12345678, 0x9ABCDEF0, 0, 0x12345678},   {0x12345678, 0x9ABCDEF0, 256, 0x9ABCDEF0},
      {0x00000000, 0x00FFFFFF, 128, 0x007F7F7F}, {0x00FF00FF, 0x0000FF00, 128, 0x007F7F7F},
      {0x00FF0000, 0x00FF0000, 77, 0x00FF0000},  {0x000000FF, 0x00000000, 64, 0x000000BF},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(blendPixels(c.a, c.b, c.weight), c.expected)
        << std::hex << c.a << " " << c.b << " " << std::dec << c.weight;
  }
}

class FrameScalerTest : public testing::Test {
 protected:
  static constexpr std::uint32_t kUntouched = 0xDEADBEEF;

  void drawAt(int windowWidth, int windowHeight) {
    width = windowWidth;
    height = windowHeight;
    image.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), kUntouched);
    FrameScaler scaler(layoutForWindow(width, height));
    layout = scaler.layout();
    scaler.draw(frame, colours, image.data(), width * 4);
  }
  std::uint32_t at(int x, int y) const { return image[static_cast<std::size_t>(y * width + x)]; }

  Frame frame{};
  std::array<std::uint32_t, 256> colours{};
  std::vector<std::uint32_t> image;
  ScreenLayout layout;
  int width = 0, height = 0;
};

TEST_F(FrameScalerTest, WritesOnlyTheRectangle) {
  frame.fill(5);
  colours[5] = 0x00112233;
  drawAt(1280, 720);  // 960x720 in the middle
  for (int y = 0; y < height; y += 7) {
    for (int x = 0; x < width; ++x) {
      const bool inside = x >= 160 && x < 1120;
      ASSERT_EQ(at(x, y), inside ? 0x00112233u : kUntouched) << x << "," << y;
    }
  }
  drawAt(960, 800);  // 960x720 with 40 rows above and below
  EXPECT_EQ(at(500, 39), kUntouched);
  EXPECT_EQ(at(500, 40), 0x00112233u);
  EXPECT_EQ(at(500, 759), 0x00112233u);
  EXPECT_EQ(at(500, 760), kUntouched);
}

TEST_F(FrameScalerTest, ColumnsOfOnePixelStayEvenAndRowsOnlyMixNeighbours) {
  // Columns alternate black and white; every row has its own colour index.
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      frame[static_cast<std::size_t>(y * kScreenWidth + x)] =
          static_cast<std::uint8_t>(x % 2 == 0 ? y : 200 + y % 2);
    }
    colours[static_cast<std::size_t>(y)] = 0x00010101u * static_cast<std::uint32_t>(y);
  }
  colours[200] = 0x00000000;
  colours[201] = 0x00FFFFFF;
  drawAt(960, 720);
  // Exactly three times as wide: no mixing across, each column three pixels of its own.
  for (int y = 0; y < height; y += 5) {
    for (int x = 0; x < kScreenWidth; ++x) {
      for (int i = 0; i < 3; ++i) ASSERT_EQ(at(3 * x + i, y), at(3 * x, y)) << x << "," << y;
    }
  }
  // In an even column the row's grey level: down the picture it rises steadily, each source
  // row shown unmixed on 2 or 3 rows, mixed rows between two neighbours.
  std::uint32_t previous = 0;
  std::map<std::uint32_t, int> pureRows;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t level = at(0, y) & 0xFF;
    ASSERT_EQ(at(0, y), 0x00010101u * level) << y;
    ASSERT_GE(level, previous) << y;
    ASSERT_LE(level, previous + 1) << y;
    previous = level;
    // Unmixed rows are those of the odd columns' pure black or white too.
    const std::uint32_t odd = at(3, y);
    if (odd == 0 || odd == 0x00FFFFFF) ++pureRows[level];
  }
  EXPECT_EQ(pureRows.size(), 200u);
  for (const auto& [level, count] : pureRows) {
    EXPECT_GE(count, 2) << level;
    EXPECT_LE(count, 3) << level;
  }
}

TEST(FrameScalerText, TheTextScreenIsEnlargedByItsOwnWholeNumber) {
  // One-pixel columns of ink and paper across the 640x400 text screen, in a window twice as wide.
  constexpr int kTextWidth = 640, kTextHeight = 400, kWindowWidth = 1280, kWindowHeight = 960;
  std::vector<std::uint8_t> text(static_cast<std::size_t>(kTextWidth) * kTextHeight);
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>(i % 2);
  std::array<std::uint32_t, 256> colours{};
  colours[1] = 0x00AAAAAA;
  std::vector<std::uint32_t> image(static_cast<std::size_t>(kWindowWidth) * kWindowHeight);
  FrameScaler scaler(layoutForWindow(kWindowWidth, kWindowHeight, kTextWidth, kTextHeight),
                     kTextWidth, kTextHeight);
  scaler.draw(text.data(), colours, image.data(), kWindowWidth * 4);
  for (int y = 0; y < kWindowHeight; y += 3) {
    for (int x = 0; x < kWindowWidth; ++x) {
      const std::uint32_t expected = (x / 2) % 2 == 1 ? 0x00AAAAAAu : 0u;
      ASSERT_EQ(image[static_cast<std::size_t>(y * kWindowWidth + x)], expected) << x << "," << y;
    }
  }
}

}  // namespace
