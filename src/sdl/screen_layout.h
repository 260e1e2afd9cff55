#pragma once

#include "machine/frame.h"

// Where the 320x200 frame goes in a window of the given size. The PC showed it at 4:3, each pixel
// 1.2 times as tall as wide. The frame is enlarged by a whole number (`factor`: every pixel a
// factor x factor square, so all pixels stay the same size), the most that fits across, then
// stretched smoothly to the largest 4:3 rectangle that fits: by less than one more step across,
// and 1.2 times that down. The rectangle is centred, with black bars beside it or above and below.
// A window narrower than the frame shrinks it (factor 1). The 640x400 text screen is laid out the
// same way, to the same rectangle, with a whole number of its own.
struct ScreenLayout {
  int factor = 1;
  int scaledWidth = 0, scaledHeight = 0;    // factor * the source's width and height
  int x = 0, y = 0, width = 0, height = 0;  // the 4:3 rectangle in the window
  bool operator==(const ScreenLayout&) const = default;
};

ScreenLayout layoutForWindow(int windowWidth, int windowHeight, int sourceWidth = kScreenWidth,
                             int sourceHeight = kScreenHeight);
