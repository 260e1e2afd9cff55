/*
 * Holds the picture as one palette index per pixel, row after row, and draws straight into that
 * array. Drawing clips to the screen, while image copies must fit on it entirely. Pixel writers
 * report the rows they touched through markRows, so a consumer can limit its copying to those;
 * palette setters only flag the canvas as changed, because the stored indexes stay the same.
 */
#include "present/frame_canvas.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "present/default_palette.h"
#include "present/screen_error.h"

namespace {

bool onScreen(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

// Run before any pixel is written: stored in a byte, 256 would wrap to 0.
void checkColour(int colour) {
  if (colour < 0 || colour > 255)
    throw ScreenError("colour out of range: " + std::to_string(colour));
}

}  // namespace

FrameCanvas::FrameCanvas() : palette_(defaultVgaPalette()) {}

void FrameCanvas::clear() {
  frame_.fill(0);
  palette_ = defaultVgaPalette();
  markChanged();
}

// --- drawing ---------------------------------------------------------------------------------

void FrameCanvas::setPixel(int x, int y, int colour) {
  if (!onScreen(x, y)) return;
  frame_[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(colour);
  markRows(y, y);
}

int FrameCanvas::readPixel(int x, int y) const {
  // Being below every real colour, -1 makes a test such as "> 0" treat off-screen places as empty.
  if (!onScreen(x, y)) return -1;
  return frame_[static_cast<std::size_t>(y * kScreenWidth + x)];
}

void FrameCanvas::fillBox(int x1, int y1, int x2, int y2, int colour) {
  checkColour(colour);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, kScreenWidth - 1);
  y2 = std::min(y2, kScreenHeight - 1);
  // Clipping a box wholly off the screen crosses its edges: columns 330 to 340 become 330 to 319.
  // Without this return the width passed to memset would be wrong.
  if (x1 > x2 || y1 > y2) return;
  for (int y = y1; y <= y2; ++y) {
    auto* row = frame_.data() + y * kScreenWidth;
    std::memset(row + x1, colour, static_cast<std::size_t>(x2 - x1 + 1));
  }
  markRows(y1, y2);
}

void FrameCanvas::drawBox(int x1, int y1, int x2, int y2, int colour) {
  checkColour(colour);
  drawLine(x1, y1, x2, y1, colour);
  drawLine(x1, y2, x2, y2, colour);
  drawLine(x1, y1, x1, y2, colour);
  drawLine(x2, y1, x2, y2, colour);
}

void FrameCanvas::drawLine(int x1, int y1, int x2, int y2, int colour) {
  checkColour(colour);
  // Bresenham's line, both ends included, in closed form: after k steps along the major axis the
  // minor axis has stepped floor((2k*minor + major) / (2*major)) times. Only the steps whose
  // major coordinate lies on the screen are walked, so a line from far off the screen costs no
  // more than one across it.
  const std::int64_t ax = std::llabs(static_cast<std::int64_t>(x2) - x1);
  // Widened before subtracting, since the difference of two ints may not fit in an int.
  const std::int64_t ay = std::llabs(static_cast<std::int64_t>(y2) - y1);
  const int sx = x1 < x2 ? 1 : -1;
  const int sy = y1 < y2 ? 1 : -1;
  const bool xMajor = ax >= ay;
  const std::int64_t major = xMajor ? ax : ay, minor = xMajor ? ay : ax;
  const std::int64_t start = xMajor ? x1 : y1;
  const int step = xMajor ? sx : sy;
  const std::int64_t limit = (xMajor ? kScreenWidth : kScreenHeight) - 1;
  // The steps k in [0, major] whose major coordinate start + step*k lies in [0, limit].
  std::int64_t kFirst = step > 0 ? -start : start - limit;
  std::int64_t kLast = step > 0 ? limit - start : start;
  // Limits the walk to the line's own steps: from x = -5 to x = 10 it runs from k = 5 to k = 15.
  kFirst = std::max<std::int64_t>(kFirst, 0);
  kLast = std::min(kLast, major);
  for (std::int64_t k = kFirst; k <= kLast; ++k) {
    // A single-point line has major 0 and would divide by zero. From (0,0) to (4,2), k = 1 gives
    // (4 + 4) / 8 = 1, so the second pixel is (1,1).
    const std::int64_t minorSteps = major == 0 ? 0 : (2 * k * minor + major) / (2 * major);
    const std::int64_t x = xMajor ? x1 + sx * k : x1 + sx * minorSteps;
    const std::int64_t y = xMajor ? y1 + sy * minorSteps : y1 + sy * k;
    // The step range bounds only the major axis; the minor one can still leave the screen.
    if (x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight) {
      frame_[static_cast<std::size_t>(y * kScreenWidth + x)] = static_cast<std::uint8_t>(colour);
    }
  }
  // Taken from the end points, so it may include rows where nothing was drawn, which costs a
  // consumer only extra comparing. For a line wholly above or below the screen the range is
  // reversed and noteRows ignores it.
  markRows(std::max(std::min(y1, y2), 0), std::min(std::max(y1, y2), kScreenHeight - 1));
}

void FrameCanvas::floodFill(int x, int y, int paint, int border) {
  checkColour(paint);
  checkColour(border);
  if (!onScreen(x, y) || readPixel(x, y) == border) return;
  // Every pixel reachable by horizontal and vertical steps without crossing the border colour,
  // a row's run at a time. The mask keeps painted pixels apart from the rest even when the paint
  // is the border colour; a new mark value stands for a cleared mask, so most fills clear nothing.
  if (fillMask_.empty()) fillMask_.assign(kScreenPixels, 0);
  // The mark is one byte and wraps after 255. Marks left by older fills could then match new ones,
  // so the mask is cleared and counting restarts at 1, as 0 means never filled.
  if (++fillMark_ == 0) {
    std::fill(fillMask_.begin(), fillMask_.end(), std::uint8_t{0});
    fillMark_ = 1;
  }
  const std::uint8_t mark = fillMark_;
  const std::uint8_t wall = static_cast<std::uint8_t>(border);
  const std::uint8_t colour = static_cast<std::uint8_t>(paint);
  std::uint8_t* const pixels = frame_.data();
  std::uint8_t* const done = fillMask_.data();
  auto unfilled = [&](int p) { return done[p] != mark && pixels[p] != wall; };

  int topRow = y, bottomRow = y;
  fillSeeds_.clear();
  fillSeeds_.push_back(y * kScreenWidth + x);
  while (!fillSeeds_.empty()) {
    const int seed = fillSeeds_.back();
    fillSeeds_.pop_back();
    // A run filled since this seed was pushed may already have covered it.
    if (!unfilled(seed)) continue;
    // The first pixel of the seed's row: 645 / 320 * 320 = 640. It keeps the run from spilling
    // into the neighbouring row, which is adjacent in memory.
    const int row = seed / kScreenWidth * kScreenWidth;
    int left = seed, right = seed;
    while (left > row && unfilled(left - 1)) --left;
    while (right < row + kScreenWidth - 1 && unfilled(right + 1)) ++right;
    // Marked before the neighbouring rows are scanned, so that their runs don't seed this one
    // again.
    std::fill(done + left, done + right + 1, mark);
    std::fill(pixels + left, pixels + right + 1, colour);
    topRow = std::min(topRow, seed / kScreenWidth);
    bottomRow = std::max(bottomRow, seed / kScreenWidth);
    // One seed for each unfilled run of the rows above and below, under this run.
    for (const int step : {-kScreenWidth, kScreenWidth}) {
      const int from = left + step;
      // Checking the start is enough: the run lies within one row, so the shifted run is wholly
      // inside the frame or wholly outside.
      if (from < 0 || from >= kScreenPixels) continue;
      bool inRun = false;
      for (int p = from; p <= right + step; ++p) {
        const bool isUnfilled = unfilled(p);
        // Only a run's first pixel is pushed. If the run reaches further left than this scan, the
        // widening after the pop finds the rest.
        if (isUnfilled && !inRun) fillSeeds_.push_back(p);
        inRun = isUnfilled;
      }
    }
  }
  markRows(topRow, bottomRow);
}

Image FrameCanvas::captureImage(int x1, int y1, int x2, int y2) const {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // With the corners ordered, these two being on the screen puts the whole rectangle there.
  if (!onScreen(x1, y1) || !onScreen(x2, y2)) throw ScreenError("image rectangle off the screen");
  Image image;
  image.width = x2 - x1 + 1;
  image.height = y2 - y1 + 1;
  image.pixels.resize(static_cast<std::size_t>(image.width * image.height));
  for (int row = 0; row < image.height; ++row) {
    const auto* src = frame_.data() + (y1 + row) * kScreenWidth + x1;
    std::copy(src, src + image.width, image.pixels.begin() + row * image.width);
  }
  return image;
}

// Copies every pixel, index 0 included, so nothing underneath shows through. Both checks come
// before the first write: a rejected image leaves the frame untouched.
void FrameCanvas::putImage(int x, int y, const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width * image.height)) {
    throw ScreenError("not an image");
  }
  if (!onScreen(x, y) || !onScreen(x + image.width - 1, y + image.height - 1)) {
    throw ScreenError("image off the screen");
  }
  for (int row = 0; row < image.height; ++row) {
    std::copy(image.pixels.begin() + row * image.width,
              image.pixels.begin() + (row + 1) * image.width,
              frame_.begin() + (y + row) * kScreenWidth + x);
  }
  markRows(y, y + image.height - 1);
}

// --- palette ---------------------------------------------------------------------------------

void FrameCanvas::setPaletteEntry(int index, long colourValue) {
  if (index < 0 || index > 255) throw ScreenError("palette index out of range");
  // Must precede the negative check, which would reject -1.
  if (colourValue == -1) return;
  if (colourValue < 0) throw ScreenError("colour value out of range");
  // Unpacks one byte per level, red lowest: 14 is red 14 with no green or blue. Anything above the
  // third byte is refused below.
  const long red = colourValue & 0xFF, green = (colourValue >> 8) & 0xFF,
             blue = (colourValue >> 16) & 0xFF;
  if (red > 63 || green > 63 || blue > 63 || (colourValue >> 24) != 0) {
    throw ScreenError("colour level above 63");
  }
  palette_[static_cast<std::size_t>(index)] =
      Rgb6{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
           static_cast<std::uint8_t>(blue)};
  changed_ = true;  // no pixel
}

void FrameCanvas::restoreDefaultPalette() {
  palette_ = defaultVgaPalette();
  changed_ = true;  // no pixel
}
