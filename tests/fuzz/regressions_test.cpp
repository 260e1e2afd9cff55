// What the fuzz targets found, kept as tests under the same sanitizers.
#include <gtest/gtest.h>

#include <string>

#include "headless/headless_device.h"
#include "present/screen_services.h"

namespace {

// A drawing string may send the pen a million pixels off the screen; each line back across it
// used to be walked a pixel at a time all the way (seconds for this string). The fuzz run's
// timeout guards the cost; here the lines must still draw what crosses the screen.
// (Corpus case font_draw/regression_far_lines.dat.)
TEST(DrawingStringRegressions, LinesFromFarOffTheScreenDrawSoon) {
  HeadlessDevice device;
  ScreenServices screen(device);
  screen.setGraphicsMode();
  std::string far = "S255";
  for (int i = 0; i < 130; ++i) far += "M+99999,+99999M-99999,-99999";
  screen.runDrawString(far);
  // The lines did cross the screen: its diagonal is drawn.
  EXPECT_EQ(screen.readPixel(100, 100), 15);
}

}  // namespace
