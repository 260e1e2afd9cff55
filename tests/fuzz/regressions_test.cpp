// What the fuzz targets found, kept as tests under the same sanitizers.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/headless/headless_device.h"
#include "present/screen_services.h"

namespace {

double secondsToDraw(ScreenServices& screen, const std::string& commands) {
  const auto start = std::chrono::steady_clock::now();
  screen.runDrawString(commands);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A drawing string may send the pen a million pixels off the screen; each line back across it
// must still cost about what the screen's own pixels cost, not a step per pixel of the way.
// (Corpus case font_draw/regression_far_lines.dat.)
TEST(DrawingStringRegressions, LinesFromFarOffTheScreenDrawSoon) {
  HeadlessDevice device;
  ScreenServices screen(device);
  screen.setGraphicsMode();
  std::string far = "S255";
  for (int i = 0; i < 130; ++i) far += "M+99999,+99999M-99999,-99999";
  EXPECT_LT(secondsToDraw(screen, far), 0.2);
  // The lines did cross the screen: its diagonal is drawn.
  EXPECT_EQ(screen.readPixel(100, 100), 15);
}

}  // namespace
