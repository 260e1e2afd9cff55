#include "sdl/screen_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(ScreenLayout, KnownWindowSizes) {
  struct Case {
    int windowWidth, windowHeight;
    int factor, x, y, width, height;
  } cases[] = {
      {960, 720, 3, 0, 0, 960, 720},  // the default window: exactly 3 steps wide
      {640, 480, 2, 0, 0, 640, 480},       {320, 240, 1, 0, 0, 320, 240},
      {800, 600, 2, 0, 0, 800, 600},        // 2 steps, then stretched by 1.25
      {1280, 1024, 4, 0, 32, 1280, 960},    // taller than 4:3: bars above and below
      {1920, 1080, 4, 240, 0, 1440, 1080},  // wider: bars left and right
      {1000, 1000, 3, 0, 125, 1000, 750},  {3840, 2160, 9, 480, 0, 2880, 2160},
      {959, 720, 2, 0, 0, 959, 719},  // one column short of 3 steps
      {200, 150, 1, 0, 0, 200, 150},  // smaller than the frame: shrunk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight);
    const ScreenLayout l = layoutForWindow(c.windowWidth, c.windowHeight);
    EXPECT_EQ(l.factor, c.factor);
    EXPECT_EQ(l.scaledWidth, 320 * c.factor);
    EXPECT_EQ(l.scaledHeight, 200 * c.factor);
    EXPECT_EQ(l.x, c.x);
    EXPECT_EQ(l.y, c.y);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, c.height);
  }
}

TEST(ScreenLayout, EveryWindowGetsTheLargestCentredFourByThree) {
  for (int w = 100; w <= 2600; w += 37) {
    for (int h = 100; h <= 2000; h += 41) {
      SCOPED_TRACE(testing::Message() << w << "x" << h);
      const ScreenLayout l = layoutForWindow(w, h);
      // Inside the window, touching it on two opposite sides, centred.
      ASSERT_GE(l.x, 0);
      ASSERT_GE(l.y, 0);
      ASSERT_LE(l.x + l.width, w);
      ASSERT_LE(l.y + l.height, h);
      ASSERT_TRUE(l.width == w || l.height == h);
      ASSERT_LE(std::abs((w - l.width - l.x) - l.x), 1);
      ASSERT_LE(std::abs((h - l.height - l.y) - l.y), 1);
      // 4:3 to within the rounding of one pixel.
      ASSERT_LE(std::abs(l.width * 3 - l.height * 4), 4);
      // The whole-number step fits and the next would not, so the smooth stretch that follows
      // is less than one step (unless the window is smaller than the frame itself).
      ASSERT_GE(l.factor, 1);
      if (l.width >= 320) {
        ASSERT_LE(l.factor * 320, l.width);
        ASSERT_LE(l.factor * 200, l.height);
        ASSERT_GT((l.factor + 1) * 320, l.width);
      }
    }
  }
}

TEST(ScreenLayout, TheTextScreenTakesTheSameRectangleWithItsOwnWholeNumber) {
  struct Case {
    int windowWidth, windowHeight, factor;
  } cases[] = {{960, 720, 1},   {1280, 960, 2}, {1279, 960, 1}, {1920, 1080, 2},
               {3840, 2160, 4}, {640, 480, 1},  {400, 300, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight);
    const ScreenLayout picture = layoutForWindow(c.windowWidth, c.windowHeight);
    const ScreenLayout text = layoutForWindow(c.windowWidth, c.windowHeight, 640, 400);
    EXPECT_EQ(text.factor, c.factor);
    EXPECT_EQ(text.scaledWidth, 640 * c.factor);
    EXPECT_EQ(text.scaledHeight, 400 * c.factor);
    EXPECT_EQ(text.x, picture.x);
    EXPECT_EQ(text.y, picture.y);
    EXPECT_EQ(text.width, picture.width);
    EXPECT_EQ(text.height, picture.height);
  }
}

TEST(ScreenLayout, EmptyWindowGivesAnEmptyRectangle) {
  for (const auto& [w, h] :
       {std::pair{0, 0}, std::pair{0, 500}, std::pair{500, 0}, std::pair{-3, -3}}) {
    const ScreenLayout l = layoutForWindow(w, h);
    EXPECT_EQ(l.width * l.height, 0);
    EXPECT_GE(l.factor, 1);
  }
}

}  // namespace
