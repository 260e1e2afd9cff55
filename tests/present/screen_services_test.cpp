/*
 * Exercises ScreenServices through its public calls, from drawing and pictures to the clock, keys
 * and presenting. Each test builds its own TestMachine, or a device with a screen over it, so
 * nothing carries from one test to another. Flood fills and lines are also compared with simple
 * reference versions on pseudo-random input from fixed seeds. Timing is checked against the
 * device's clock and the screen's readings, not the time the test itself takes.
 */
#include "present/screen_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "machine/control_flow.h"
#include "machine/file_answer.h"
#include "present/default_palette.h"
#include "support/screen_probe.h"
#include "support/test_support.h"

namespace {

// Counts over the whole frame, so a total also gives away pixels painted in the wrong place.
int countColour(const ScreenServices& s, int colour) {
  int n = 0;
  for (auto p : s.frame()) n += p == colour;
  return n;
}

TEST(ScreenServicesDrawing, FillBoxIncludesBothCornersAndClips) {
  TestMachine m;
  // Columns 10 to 12 by rows 20 to 21 make 3 * 2 = 6 pixels.
  m.screen.fillBox(10, 20, 12, 21, 5);
  EXPECT_EQ(countColour(m.screen, 5), 6);
  EXPECT_EQ(m.screen.readPixel(12, 21), 5);
  EXPECT_EQ(m.screen.readPixel(13, 21), 0);
  m.screen.fillBox(318, 198, 400, 400, 7);  // off-screen part cut away
  EXPECT_EQ(countColour(m.screen, 7), 4);
  // Both ranges become 3 to 5, so 3 * 3 = 9 pixels.
  m.screen.fillBox(5, 5, 3, 3, 9);  // corners in either order
  EXPECT_EQ(countColour(m.screen, 9), 9);
}

TEST(ScreenServicesDrawing, LinesIncludeTheirEnds) {
  struct Case {
    int x1, y1, x2, y2, pixels;
  };
  // A line sets one pixel more than its longer extent: 10 across and 5 down gives 11. The last
  // case has 10 pixels from x = -5 to 4, of which only 0 to 4 are on the screen, leaving 5.
  const std::vector<Case> cases = {
      {.x1 = 0, .y1 = 0, .x2 = 9, .y2 = 0, .pixels = 10},
      {.x1 = 3, .y1 = 3, .x2 = 3, .y2 = 3, .pixels = 1},
      {.x1 = 0, .y1 = 0, .x2 = 4, .y2 = 4, .pixels = 5},
      {.x1 = 10, .y1 = 0, .x2 = 0, .y2 = 5, .pixels = 11},
      {.x1 = -5, .y1 = 0, .x2 = 4, .y2 = 0, .pixels = 5},
  };
  for (const Case& c : cases) {
    TestMachine m;
    m.screen.drawLine(c.x1, c.y1, c.x2, c.y2, 3);
    EXPECT_EQ(countColour(m.screen, 3), c.pixels)
        << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
    if (c.x2 >= 0 && c.y2 >= 0) {
      EXPECT_EQ(m.screen.readPixel(c.x2, c.y2), 3);
    }
  }
}

TEST(ScreenServicesDrawing, DrawBoxDrawsOnlyTheEdges) {
  TestMachine m;
  m.screen.drawBox(10, 10, 14, 13, 4);
  // The box is 5 wide and 4 high: two rows of 5 and two columns of 4, less the 4 corners counted
  // twice, make 14.
  EXPECT_EQ(countColour(m.screen, 4), 14);
  EXPECT_EQ(m.screen.readPixel(12, 11), 0);
}

TEST(ScreenServicesDrawing, FloodFillStopsAtTheBorderAndKeepsIt) {
  TestMachine m;
  m.screen.drawBox(10, 10, 20, 20, 14);
  m.screen.setPixel(15, 15, 14);   // a border-coloured pixel inside stays
  m.screen.setPixel(12, 12, 183);  // already the paint colour: still inside
  m.screen.floodFill(11, 11, 183, 14);
  // The inside runs from 11 to 19 both ways, 81 pixels. The border-coloured one at (15, 15) is
  // left out and the one painted beforehand at (12, 12) counts, so 80 remain.
  EXPECT_EQ(countColour(m.screen, 183), 9 * 9 - 1);
  EXPECT_EQ(m.screen.readPixel(15, 15), 14);
  EXPECT_EQ(m.screen.readPixel(9, 9), 0);
  EXPECT_EQ(m.screen.readPixel(21, 15), 0);
}

TEST(ScreenServicesDrawing, FloodFillIsFourConnected) {
  TestMachine m;
  // A diagonal wall: a 4-connected fill does not leak through its corners.
  for (int i = 0; i < 200; ++i) m.screen.setPixel(i, i, 1);
  // The wall runs from (0, 0) to the bottom row, so it parts the screen in two. A fill that also
  // moved diagonally would slip from (4, 3) to (3, 4), between the wall pixels (3, 3) and (4, 4),
  // and reach (0, 5).
  m.screen.floodFill(5, 0, 2, 1);
  EXPECT_EQ(m.screen.readPixel(0, 5), 0);
  EXPECT_EQ(m.screen.readPixel(319, 0), 2);
  EXPECT_EQ(m.screen.readPixel(100, 50), 2);
}

// The plain 4-connected fill, one pixel at a time, over a copy of the frame.
Frame referenceFill(Frame frame, int x, int y, int paint, int border) {
  // A start on the border colour paints nothing. The start is used as an index unchecked, so it
  // must lie on the screen.
  if (frame[static_cast<std::size_t>(y * kScreenWidth + x)] == border) return frame;
  // Visits are tracked apart from the colours, because pixels that already have the paint colour
  // must still be crossed.
  std::vector<bool> seen(kScreenPixels, false);
  std::vector<std::pair<int, int>> todo{{x, y}};
  // Pixels are marked when they are pushed, not when popped, so none enters the list twice.
  seen[static_cast<std::size_t>(y * kScreenWidth + x)] = true;
  while (!todo.empty()) {
    const auto [px, py] = todo.back();
    todo.pop_back();
    frame[static_cast<std::size_t>(py * kScreenWidth + px)] = static_cast<std::uint8_t>(paint);
    for (const auto& [nx, ny] : {std::pair{px - 1, py}, std::pair{px + 1, py},
                                 std::pair{px, py - 1}, std::pair{px, py + 1}}) {
      if (nx < 0 || nx >= kScreenWidth || ny < 0 || ny >= kScreenHeight) continue;
      const auto q = static_cast<std::size_t>(ny * kScreenWidth + nx);
      // An unseen pixel still has its first colour, so the border test holds even when the paint
      // equals the border.
      if (seen[q] || frame[q] == border) continue;
      seen[q] = true;
      todo.emplace_back(nx, ny);
    }
  }
  return frame;
}

TEST(ScreenServicesDrawing, FloodFillPaintsWhatThePlainFillPaints) {
  // Random walls of every density (near 0.4 the open part winds through the whole screen),
  // random lines and boxes, other colours and the paint colour already present, the paint equal
  // to the border, starts anywhere; several fills in a row on one machine.
  std::mt19937 random(20240611);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  TestMachine m;
  for (int round = 0; round < 40; ++round) {
    // The border is 1 to 4, while pixels that are not walls get 0 to 5 and can match it too. At
    // density 0.3 the share of border pixels is therefore about 0.3 + 0.7 / 6 = 0.42.
    const int border = below(4) + 1;
    const double density =
        std::vector<double>{0.05, 0.3, 0.38, 0.42, 0.5, 0.7}[static_cast<std::size_t>(round % 6)];
    std::bernoulli_distribution wall(density);
    // Refers to the screen's own frame, so the loop below sets its pixels directly, without the
    // drawing methods.
    Frame& frame = ScreenProbe::frame(m.screen);
    for (auto& pixel : frame) pixel = static_cast<std::uint8_t>(wall(random) ? border : below(6));
    for (int line = 0; line < below(30); ++line) {
      m.screen.drawLine(below(kScreenWidth), below(kScreenHeight), below(kScreenWidth),
                        below(kScreenHeight), border);
    }
    for (int box = 0; box < below(8); ++box) {
      m.screen.drawBox(below(kScreenWidth), below(kScreenHeight), below(kScreenWidth),
                       below(kScreenHeight), border);
    }
    for (int fill = 0; fill < 3; ++fill) {
      const int x = below(kScreenWidth), y = below(kScreenHeight);
      // The third fill of each round paints in the border colour itself, so its result becomes new
      // wall.
      const int paint = fill == 2 ? border : below(6);
      // The reference must run first, on a copy, because floodFill changes the frame it starts
      // from.
      const Frame expected = referenceFill(m.screen.frame(), x, y, paint, border);
      m.screen.floodFill(x, y, paint, border);
      ASSERT_TRUE(m.screen.frame() == expected)
          << "round " << round << ", fill " << fill << " at " << x << "," << y;
    }
  }
}

TEST(ScreenServicesDrawing, FloodFillAfterManySmallFillsStillReachesEveryPixel) {
  // The fills share their work space: what one fill marked must never hold back a later one,
  // however many small fills came between.
  for (int between = 250; between <= 260; ++between) {
    TestMachine m;
    m.screen.drawBox(0, 0, 2, 2, 255);  // a one-pixel room at (1,1)
    // Visits everything outside the room, the same pixels the last fill has to reach again.
    m.screen.floodFill(100, 100, 1, 255);
    // The paint alternates between 2 and 3, so each of these fills changes the room's one pixel.
    for (int i = 0; i < between; ++i) m.screen.floodFill(1, 1, 2 + i % 2, 255);
    m.screen.floodFill(100, 100, 4, 255);
    // The last fill paints all but the 3 by 3 corner, which is 8 wall pixels and the room.
    EXPECT_EQ(countColour(m.screen, 4), kScreenPixels - 9) << between;
  }
}

TEST(ScreenServicesDrawing, ReadPixelOffScreenIsMinusOne) {
  TestMachine m;
  // One point just past each edge. Pixels are unsigned bytes, so -1 cannot be mistaken for a
  // colour.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {320, 0}, {0, 200}}) {
    EXPECT_EQ(m.screen.readPixel(x, y), -1) << x << "," << y;
  }
  EXPECT_EQ(m.screen.readPixel(319, 199), 0);
}

TEST(ScreenServicesImages, CaptureAndPutReplaceEveryPixel) {
  TestMachine m;
  m.screen.fillBox(0, 0, 9, 9, 40);
  m.screen.setPixel(3, 4, 0);
  // Both corners are included, so 0 to 9 gives a width and height of 10.
  const Image cell = m.screen.captureImage(0, 0, 9, 9);
  ASSERT_EQ(cell.width, 10);
  ASSERT_EQ(cell.height, 10);
  m.screen.fillBox(100, 100, 120, 120, 7);
  // The image covers 105 to 114 both ways. Its pixel (3, 4), set to 0 above, lands on (108, 109),
  // and (115, 115) is the first point past its corner, so it keeps the 7.
  m.screen.putImage(105, 105, cell);
  EXPECT_EQ(m.screen.readPixel(108, 109), 0) << "colour 0 of the image overwrites";
  EXPECT_EQ(m.screen.readPixel(105, 105), 40);
  EXPECT_EQ(m.screen.readPixel(115, 115), 7);
}

// Unlike boxes and lines, images are refused rather than clipped. A 10-pixel image put at x = 311
// would end at 320, one past the last column, while one put at (310, 190) ends exactly at (319,
// 199).
TEST(ScreenServicesImages, OffScreenRectanglesAreErrors) {
  TestMachine m;
  EXPECT_THROW(m.screen.captureImage(315, 0, 320, 5), ScreenError);
  EXPECT_THROW(m.screen.captureImage(-1, 0, 5, 5), ScreenError);
  const Image cell = m.screen.captureImage(0, 0, 9, 9);
  EXPECT_THROW(m.screen.putImage(311, 0, cell), ScreenError);
  EXPECT_THROW(m.screen.putImage(0, 191, cell), ScreenError);
  EXPECT_NO_THROW(m.screen.putImage(310, 190, cell));
}

TEST(ScreenServicesPalette, ColourValueEncodesRedGreenBlue) {
  struct Case {
    long value;
    Rgb6 expected;
  };
  // The value is red + 256 * green + 65536 * blue, so 63 * 65536 + 1 gives red 1, green 0 and blue
  // 63.
  const std::vector<Case> cases = {
      {0, {0, 0, 0}}, {14, {14, 0, 0}}, {63 * 256, {0, 63, 0}}, {63L * 65536 + 1, {1, 0, 63}}};
  for (const Case& c : cases) {
    TestMachine m;
    m.screen.setPaletteEntry(5, c.value);
    EXPECT_EQ(m.screen.palette()[5], c.expected) << c.value;
  }
}

TEST(ScreenServicesPalette, OutOfRangeLevelsAreErrorsAndMinusOneChangesNothing) {
  TestMachine m;
  const Rgb6 before = m.screen.palette()[9];
  m.screen.setPaletteEntry(9, -1);
  EXPECT_EQ(m.screen.palette()[9], before);
  // A level goes up to 63, so 64 is tried as red, green and blue in turn, followed by a negative
  // value other than -1 and one with a bit above the blue byte.
  for (long bad : {64L, 64L * 256, 64L * 65536, -2L, 1L << 24}) {
    EXPECT_THROW(m.screen.setPaletteEntry(9, bad), ScreenError) << bad;
  }
  EXPECT_THROW(m.screen.setPaletteEntry(256, 0), ScreenError);
}

TEST(ScreenServicesPalette, DefaultPaletteIsTheVgaTable) {
  std::ifstream in(sourceDir() / "tests/present/vga-palette.txt");
  // Stops here if the file cannot be opened, since the loop below would then compare nothing.
  ASSERT_TRUE(in) << "reference palette missing";
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with # are passed over; every other line must hold an index
    // and its three levels.
    if (line.empty() || line[0] == '#') continue;
    int i, r, g, b;
    ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d", &i, &r, &g, &b), 4);
    EXPECT_EQ(defaultVgaPalette()[static_cast<std::size_t>(i)],
              (Rgb6{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                    static_cast<std::uint8_t>(b)}))
        << i;
    ++rows;
  }
  EXPECT_EQ(rows, 256);
  TestMachine m;
  // Changes an entry first, so that restoring has something to undo.
  m.screen.setPaletteEntry(3, 0);
  m.screen.restoreDefaultPalette();
  EXPECT_EQ(m.screen.palette(), defaultVgaPalette());
}

// Builds the 7 bytes in front of a picture: a marker, then segment, offset and length as 16-bit
// values with the low byte first. A length of 64000 is 0xFA00 and is stored as 0x00, 0xFA.
std::string pictureHeader(int segment, int offset, int length) {
  std::string h(7, '\0');
  h[0] = static_cast<char>(0xFD);
  h[1] = static_cast<char>(segment & 0xFF);
  h[2] = static_cast<char>(segment >> 8);
  h[3] = static_cast<char>(offset & 0xFF);
  h[4] = static_cast<char>(offset >> 8);
  h[5] = static_cast<char>(length & 0xFF);
  h[6] = static_cast<char>(length >> 8);
  return h;
}

TEST(ScreenServicesPictures, LoadPictureReplacesTheFrame) {
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  std::string data(64000, '\0');
  data[321] = 77;  // pixel (1, 1)
  std::string header = pictureHeader(0xA000, 0, 64000);
  header[0] = 0;  // the marker is not tested
  // The stream is a temporary, closed at the end of this statement, so the bytes are written out
  // before loadPicture opens the file.
  std::ofstream("pic.PIC", std::ios::binary) << header << data;
  TestMachine m;
  // With the screen at 3, a 0 read at (0, 0) afterwards must have come from the picture.
  m.screen.fillBox(0, 0, 319, 199, 3);
  m.screen.loadPicture("PIC.pic");  // names match without regard to case
  EXPECT_EQ(m.screen.readPixel(1, 1), 77);
  EXPECT_EQ(m.screen.readPixel(0, 0), 0);
}

TEST(ScreenServicesPictures, MalformedPicturesAreErrors) {
  const std::string full(64000, '\1');
  struct Case {
    const char* what;
    std::string bytes;
  };
  // From the third case on, one thing is wrong and the rest is valid, so the error can be put down
  // to that one thing. The last case is a single byte short.
  const std::vector<Case> cases = {
      {"empty", ""},
      {"short header", pictureHeader(0xA000, 0, 64000).substr(0, 5)},
      {"other segment", pictureHeader(0xB800, 0, 64000) + full},
      {"other offset", pictureHeader(0xA000, 2, 64000) + full},
      {"other length", pictureHeader(0xA000, 0, 4000) + full},
      {"shorter than its header says", pictureHeader(0xA000, 0, 64000) + full.substr(0, 63999)},
  };
  TempDir dir;
  ScopedEnvironment cwd(dir.path());
  for (const Case& c : cases) {
    // Truncating removes the bytes of the case before, which may have been longer.
    std::ofstream("bad.pic", std::ios::binary | std::ios::trunc) << c.bytes;
    TestMachine m;
    EXPECT_THROW(m.screen.loadPicture("bad.pic"), ScreenError) << c.what;
  }
  TestMachine m;
  // A file that is not there raises a different error from one that is found but malformed.
  EXPECT_THROW(m.screen.loadPicture("missing.pic"), DataFileError);
}

TEST(ScreenServicesClock, ReadsInWholeTimerTicksWithHundredths) {
  TestMachine m;  // starts at 12:00:00
  const float first = m.screen.readClock();
  // Noon is 12 * 3600 = 43200 seconds; the tolerance is just over one tick.
  EXPECT_NEAR(first, 43200.0f, 0.06f);
  // Over one second of polling the reading changes only in steps of one tick (about 0.0549 s).
  float last = first;
  int steps = 0;
  const auto end = m.screen.fineMicros() + 1000000;
  while (m.screen.fineMicros() < end) {
    const float now = m.screen.readClock();
    if (now != last) {
      // A tick is about 0.0549 s, so readings in hundredths differ by 0.05 or 0.06. The tolerance
      // covers that and the coarseness of a float near 43200.
      EXPECT_NEAR(now - last, 65536.0 / 1193182.0, 0.011);
      ++steps;
      last = now;
    }
  }
  // One second holds 1 / 0.0549 = 18.2 ticks, so 18 or 19 steps are seen, depending on where in a
  // tick it starts.
  EXPECT_GE(steps, 18);
  EXPECT_LE(steps, 19);
}

TEST(ScreenServicesClock, ShortWaitsEndAtTheNextTick) {
  TestMachine m;
  // Both waits are shorter than a tick, yet the reading moves on by a whole one.
  for (float seconds : {0.01f, 0.02f}) {
    const float before = m.screen.readClock();
    m.screen.waitFor(seconds);
    const float after = m.screen.readClock();
    EXPECT_NEAR(after - before, 0.055f, 0.01f) << seconds;
  }
  const auto start = m.screen.fineMicros();
  m.screen.waitFor(3.0f);
  const double waited = static_cast<double>(m.screen.fineMicros() - start) / 1e6;
  // A longer wait may miss 3 s by about one tick either way.
  EXPECT_GE(waited, 2.94);
  EXPECT_LE(waited, 3.06);
}

TEST(ScreenServicesClock, ClockWrapsAtMidnight) {
  HeadlessDevice::Options options = TestMachine::options();
  options.startOfDayMicros = 86399LL * 1000000;  // 23:59:59
  HeadlessDevice device(options);
  ScreenServices screen(device);
  EXPECT_GT(screen.readClock(), 86398.0f);
  // Two seconds on from 23:59:59 is one second past midnight, so the reading must have started
  // again from 0.
  screen.sleepUntilFine(screen.fineMicros() + 2000000);
  EXPECT_LT(screen.readClock(), 2.0f);
}

TEST(ScreenServicesKeyboard, FlushDropsFifteenKeysAndWaitKeyTakesTheNext) {
  TestMachine m;
  for (int i = 0; i < 15; ++i) m.device.pushKey("a");
  EXPECT_FALSE(m.device.pushKey("b")) << "the type-ahead buffer holds 15 keys";
  m.screen.flushKeys();
  EXPECT_EQ(m.screen.pollKey(), "");
  m.device.pushKey(KeyBuffer::extended(scan::kUp));
  // An extended key is a zero byte followed by a second character. The length 2 is needed because
  // the literal would otherwise end at the zero.
  EXPECT_EQ(m.screen.waitKey(), std::string("\0H", 2));
}

TEST(ScreenServicesKeyboard, PollKeyNeverWaits) {
  TestMachine m;
  const std::int64_t start = m.device.now();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(m.screen.pollKey(), "");
  // All ten polls together take less than a millisecond of the device's time.
  EXPECT_LT(m.device.now() - start, 1000);
}

// waitKeyUntil ends at its deadline or as soon as a key comes, and shows the frame meanwhile but
// never after the key: the next frame the window gets is the one drawn for the key.
struct KeyWaitCase {
  const char* what;
  std::int64_t keyAfter;  // micros into the wait; -1: no key
  std::string result;
  std::int64_t endsBy;  // micros into the wait
};

class ScreenServicesKeyWait : public ::testing::TestWithParam<KeyWaitCase> {};

TEST_P(ScreenServicesKeyWait, EndsAtTheDeadlineOrTheKey) {
  const KeyWaitCase& c = GetParam();
  HeadlessDevice::Options options = TestMachine::options();
  options.refreshMicros = 16667;
  HeadlessDevice device(options);
  ScreenServices screen(device);
  screen.setGraphicsMode();
  screen.fillBox(0, 0, 9, 9, 4);
  int presents = 0;
  // Attached after the mode switch and the first fill, so only frames presented from here on are
  // counted.
  device.onPresent([&](const Frame&, const Palette&) { ++presents; });
  int presentsAtKey = -1;
  const std::int64_t start = device.now();
  if (c.keyAfter >= 0) {
    device.setWakeup(start + c.keyAfter, [&] {
      screen.fillBox(0, 0, 9, 9, 5);  // drawn by whoever pushed the key: not shown before it
      // Noted just before the key is pushed, so the comparison at the end catches a frame
      // presented between the key and the return.
      presentsAtKey = presents;
      device.pushKey("x");
      device.clearWakeup();
    });
  }
  EXPECT_EQ(screen.waitKeyUntil(start + 130000), c.result);
  EXPECT_GE(device.now() - start, c.result.empty() ? 130000 : c.keyAfter);
  EXPECT_LT(device.now() - start, c.endsBy);
  // The frame drawn before the wait is shown, unless the key is there already.
  EXPECT_EQ(presents, c.keyAfter == 0 ? 0 : 1);
  if (c.keyAfter >= 0) {
    EXPECT_EQ(presents, presentsAtKey);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenServicesKeyWait,
    ::testing::Values(
        KeyWaitCase{.what = "no key", .keyAfter = -1, .result = "", .endsBy = 131000},
        KeyWaitCase{.what = "a key", .keyAfter = 50000, .result = "x", .endsBy = 51000},
        KeyWaitCase{.what = "a key waiting", .keyAfter = 0, .result = "x", .endsBy = 1000}),
    [](const auto& testCase) {
      std::string name = testCase.param.what;
      // GoogleTest accepts only letters, digits and underscores in these names, so spaces are
      // replaced.
      for (char& ch : name) ch = ch == ' ' ? '_' : ch;
      return name;
    });

TEST(ScreenServicesKeyboard, WaitingForAKeyThatNeverComesEndsTheRun) {
  TestMachine m;
  EXPECT_THROW(m.screen.waitKey(), ScriptEnded);
  // The wait gives up by throwing, after at least an hour on the device's clock.
  EXPECT_GE(m.device.now(), 3600LL * 1000000);
}

TEST(ScreenServicesRandom, SameSeedSameSequenceInUnitInterval) {
  TestMachine a, b;
  a.screen.seedRandom(-43200.0f);
  b.screen.seedRandom(-43200.0f);
  for (int i = 0; i < 1000; ++i) {
    // The top of the interval is excluded: a result of exactly 1 fails.
    const float x = a.screen.randomUnit();
    EXPECT_EQ(x, b.screen.randomUnit());
    EXPECT_GE(x, 0.0f);
    EXPECT_LT(x, 1.0f);
  }
  TestMachine c;
  // Floats near 43200 are 1/256 apart, so this seed really differs from -43200.
  c.screen.seedRandom(-43200.06f);
  EXPECT_NE(a.screen.randomUnit(), c.screen.randomUnit());
}

}  // namespace

namespace {

// Counts each call to present before passing it on, whatever the base class returns.
class CountingDevice : public HeadlessDevice {
 public:
  CountingDevice() : HeadlessDevice(TestMachine::options()) {}
  bool present(const Frame& frame, const Palette& palette) override {
    ++presents;
    return HeadlessDevice::present(frame, palette);
  }
  int presents = 0;
};

TEST(ScreenServicesPresent, OnlyAChangedFrameOrPaletteIsShown) {
  CountingDevice device;
  ScreenServices screen(device);
  screen.setGraphicsMode();
  // Taken after the mode switch, so any frames that shows are left out of the counts below.
  const int afterModeSwitch = device.presents;
  screen.fillBox(10, 10, 19, 19, 4);
  screen.pollKey();
  EXPECT_EQ(device.presents, afterModeSwitch + 1);
  screen.fillBox(10, 10, 19, 19, 4);  // redrawn in place: nothing to show
  screen.pollKey();
  screen.waitFor(0.02f);
  EXPECT_EQ(device.presents, afterModeSwitch + 1);
  // No pixel changes here, so the new frame is due to the palette alone.
  screen.setPaletteEntry(0, 14);  // a palette flash is shown
  screen.pollKey();
  EXPECT_EQ(device.presents, afterModeSwitch + 2);
}

}  // namespace

namespace {

// Bresenham's line walked a step at a time, as the reference for the clipped closed form.
std::vector<std::pair<int, int>> referenceLine(int x1, int y1, int x2, int y2) {
  std::vector<std::pair<int, int>> points;
  int x = x1, y = y1;
  // dy is kept negative, so the error term can start as the plain sum of the two.
  const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  // From (0, 0) to (2, 1), dx = 2, dy = -1 and err = 1. Both tests pass at first, moving to (1, 1)
  // with err = 2; then only the x test passes and the walk ends at (2, 1).
  int err = dx + dy;
  for (;;) {
    points.emplace_back(x, y);
    if (x == x2 && y == y2) return points;
    // Read once, so both tests judge the error as it was before either step; when both pass, the
    // move is diagonal.
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

TEST(ScreenServicesDrawing, LinesFromFarOffTheScreenSetTheSamePixelsAsAStepByStepWalk) {
  std::uint64_t state = 12345;
  auto next = [&state](int range) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // The remainder lies in 0 to 2 * range, so the result runs from -range to range.
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(2 * range + 1)) - range;
  };
  for (int i = 0; i < 400; ++i) {
    // Ends are scattered around the middle of the screen, at first up to 400 away and then up to
    // 3000, so many lines begin, end or lie wholly outside.
    const int range = i < 200 ? 400 : 3000;
    const int x1 = next(range) + 160, y1 = next(range) + 100, x2 = next(range) + 160,
              y2 = next(range) + 100;
    TestMachine m;
    m.screen.drawLine(x1, y1, x2, y2, 9);
    Frame expected{};
    for (auto [x, y] : referenceLine(x1, y1, x2, y2)) {
      // The whole line is walked and only then cut to the screen. Clipping must therefore keep the
      // original line's pixels, not those of a new line between the cut ends.
      if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
        expected[static_cast<std::size_t>(y * kScreenWidth + x)] = 9;
      }
    }
    ASSERT_EQ(m.screen.frame(), expected) << x1 << "," << y1 << " - " << x2 << "," << y2;
  }
}

}  // namespace
