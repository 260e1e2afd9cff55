/*
 * Runs each entry of a table of drawing operations through ScreenServices and checks that the
 * frame and palette the device last reported equal those the screen holds. A present callback
 * copies and counts what is shown, so the test can demand one new frame for a visible change and
 * none without one. The entries share one screen, so each must leave it at colour 0 for the next.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "headless/headless_device.h"
#include "present/image.h"
#include "present/screen_services.h"
#include "support/screen_probe.h"
#include "support/test_support.h"

namespace {

// Each drawing operation, drawn, drawn again over itself, and then wiped a row at a time:
// after each step the device shows the frame the game holds, and a step that changes no pixel
// shows no new frame.
struct Drawing {
  const char* what;
  // Called twice with 5, then with 0; the second call must leave the same pixels as the first, or
  // the redraw check fails.
  std::function<void(ScreenServices&, int colour)> draw;
};

const std::vector<Drawing>& drawings() {
  static const std::vector<Drawing> all = {
      {"a box filled", [](ScreenServices& s, int c) { s.fillBox(40, 150, 60, 170, c); }},
      {"a box filled over the bottom edge",
       [](ScreenServices& s, int c) { s.fillBox(300, 190, 330, 260, c); }},
      {"a pixel", [](ScreenServices& s, int c) { s.setPixel(319, 199, c); }},
      {"a pixel in the top row", [](ScreenServices& s, int c) { s.setPixel(5, 0, c); }},
      {"a steep line from off the screen",
       [](ScreenServices& s, int c) { s.drawLine(100, -50, 110, 120, c); }},
      {"a line up the screen", [](ScreenServices& s, int c) { s.drawLine(200, 180, 190, 20, c); }},
      {"a box outline", [](ScreenServices& s, int c) { s.drawBox(10, 30, 80, 130, c); }},
      {"a closed box flooded",
       [](ScreenServices& s, int c) {
         // The outline in 9 keeps the flood inside. It is drawn in 9 even when the colour passed
         // is 0.
         s.drawBox(150, 60, 170, 90, 9);
         s.floodFill(160, 75, c, 9);
       }},
      {"an image put",
       [](ScreenServices& s, int c) {
         s.putImage(250, 40,
                    Image{10, 12, std::vector<std::uint8_t>(120, static_cast<std::uint8_t>(c))});
       }},
      {"the open screen flooded", [](ScreenServices& s, int c) { s.floodFill(160, 100, c, 9); }},
      {"a drawing macro",
       [](ScreenServices& s, int c) {
         s.runDrawString("BM20,180 C" + std::to_string(c) + " R30 U15");
       }},
      {"the frame written directly, then one pixel drawn elsewhere",
       [](ScreenServices& s, int c) {
         // This write bypasses the drawing methods, and the setPixel below puts back the colour
         // just read, so the frame expected comes from the pixel at (10, 10) alone.
         ScreenProbe::frame(s)[static_cast<std::size_t>(10 * kScreenWidth + 10)] =
             static_cast<std::uint8_t>(c);
         s.setPixel(300, 195, s.readPixel(300, 195));
       }},
      {"a palette entry",
       [](ScreenServices& s, int c) { s.setPaletteEntry(7, c == 0 ? 42 : 63 + 256 * 5); }},
  };
  return all;
}

struct Shown {
  int frames = 0;
  Frame frame{};
  Palette palette{};
};

// Lets the device take a frame: enough polls to pass its refresh.
void pollAWhile(ScreenServices& screen, int polls) {
  for (int i = 0; i < polls; ++i) screen.pollKey();
}

class FrameShown : public ::testing::TestWithParam<std::int64_t> {};

TEST_P(FrameShown, IsTheFrameDrawnAfterEveryDrawingAndItsUndoing) {
  HeadlessDevice::Options options = TestMachine::options();
  options.refreshMicros = GetParam();
  HeadlessDevice device(options);
  ScreenServices screen(device);
  Shown shown;
  // Copies are kept because a reference to the screen's own frame would compare equal to itself
  // whatever was shown.
  device.onPresent([&](const Frame& frame, const Palette& palette) {
    ++shown.frames;
    shown.frame = frame;
    shown.palette = palette;
  });
  screen.setGraphicsMode();
  // The division rounds down and 2 is added, so a refresh of 0 still gives 2 polls.
  const int polls = static_cast<int>(GetParam() / HeadlessDevice::kPollStepMicros) + 2;
  // Lets the mode switch settle before the first count is taken.
  pollAWhile(screen, polls);
  auto expectShown = [&](const std::string& what) {
    EXPECT_TRUE(shown.frame == screen.frame()) << what;
    EXPECT_TRUE(shown.palette == screen.palette()) << what;
  };
  for (const Drawing& d : drawings()) {
    int before = shown.frames;
    d.draw(screen, 5);
    pollAWhile(screen, polls);
    expectShown(std::string(d.what) + ", drawn");
    EXPECT_EQ(shown.frames - before, 1) << d.what << ", drawn";
    before = shown.frames;
    d.draw(screen, 5);  // over itself: no pixel changes
    pollAWhile(screen, polls);
    expectShown(std::string(d.what) + ", drawn again");
    EXPECT_EQ(shown.frames - before, 0) << d.what << ", drawn again";
    // Wiped a row at a time from the bottom: each row that held some of it shows a new frame.
    for (int y = kScreenHeight - 1; y >= 0; --y) {
      // Must be read before the fill clears the row. The palette entry lights no pixel, so its
      // wipe expects no frame at any row.
      bool lit = false;
      for (int x = 0; x < kScreenWidth; ++x) lit = lit || screen.readPixel(x, y) != 0;
      before = shown.frames;
      screen.fillBox(0, y, kScreenWidth - 1, y, 0);
      pollAWhile(screen, polls);
      expectShown(std::string(d.what) + ", wiped to row " + std::to_string(y));
      EXPECT_EQ(shown.frames - before, lit ? 1 : 0) << d.what << ", wiped to row " << y;
    }
    d.draw(screen, 0);
    // Needed after the undoing: the flooded box has just redrawn its outline in 9, which would
    // otherwise reach the next entry.
    screen.fillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
    pollAWhile(screen, polls);
    expectShown(std::string(d.what) + ", undrawn");
  }
}

INSTANTIATE_TEST_SUITE_P(Refresh, FrameShown, ::testing::Values(0, 50), [](const auto& testCase) {
  return testCase.param == 0 ? std::string("EveryFrameTaken") : std::string("SomeFramesRefused");
});

}  // namespace
