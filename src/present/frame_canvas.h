#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "machine/frame.h"
#include "present/image.h"

// The 320x200 frame buffer and its palette, drawn in software, pixel-exact on every device.
// Rectangles are given by two corners, both included; off-screen parts are cut away. A value out
// of range throws ScreenError. Every change marks the canvas changed until it is shown.
class FrameCanvas {
 public:
  FrameCanvas();

  void fillBox(int x1, int y1, int x2, int y2, int colour);
  void drawBox(int x1, int y1, int x2, int y2, int colour);
  void drawLine(int x1, int y1, int x2, int y2, int colour);
  void floodFill(int x, int y, int paint, int border);
  void setPixel(int x, int y, int colour);  // off screen: nothing
  int readPixel(int x, int y) const;        // -1 off screen
  Image captureImage(int x1, int y1, int x2, int y2) const;
  void putImage(int x, int y, const Image& image);

  // colourValue = red + 256*green + 65536*blue, levels 0..63; -1 changes nothing.
  void setPaletteEntry(int index, long colourValue);
  void restoreDefaultPalette();
  // A black screen on the default palette.
  void clear();

  const Frame& frame() const { return frame_; }
  const Palette& palette() const { return palette_; }
  // The pixels to write whole (a picture); the caller marks the change. Every row counts as
  // written.
  Frame& pixels() {
    noteRows(0, kScreenHeight - 1);
    return frame_;
  }

  bool changed() const { return changed_; }
  void markChanged() {
    changed_ = true;
    noteRows(0, kScreenHeight - 1);
  }
  void markShown() { changed_ = false; }

  // The rows written to since forgetRowsWritten(), from `first` up to before `end` (none when
  // they are equal): the rows outside them are as they were then, so a copy taken then needs only
  // these compared and copied again.
  struct Rows {
    int first = 0, end = 0;
  };
  Rows rowsWritten() const { return written_; }
  void forgetRowsWritten() { written_ = {}; }

 private:
  // Marks the canvas changed and the rows from y1 to y2 (on the screen) written.
  void markRows(int y1, int y2) {
    changed_ = true;
    noteRows(y1, y2);
  }
  void noteRows(int y1, int y2) {
    if (y1 > y2) return;
    if (written_.first == written_.end) written_ = {y1, y1};
    written_.first = std::min(written_.first, y1);
    written_.end = std::max(written_.end, y2 + 1);
  }

  Frame frame_{};
  Palette palette_{};
  bool changed_ = true;
  Rows written_{0, kScreenHeight};
  // The flood fill's work space, kept between fills: a pixel is done when its mark is fillMark_.
  std::vector<std::uint8_t> fillMask_;
  std::uint8_t fillMark_ = 0;
  std::vector<int> fillSeeds_;
};
