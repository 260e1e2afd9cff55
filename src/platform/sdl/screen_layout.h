#pragma once

#include <climits>

// Where the 320x200 frame goes in a window of the given size. The PC showed it at 4:3, each pixel
// 1.2 times as tall as wide. The frame is first enlarged by a whole number (`factor`, every pixel
// a factor x factor square, so all rows and columns stay even), then smoothly stretched by less
// than one more step to the largest 4:3 rectangle that fits, centred with black bars beside it.
struct ScreenLayout {
  int factor = 1;
  int scaledWidth = 0, scaledHeight = 0;    // factor * 320, factor * 200
  int x = 0, y = 0, width = 0, height = 0;  // the 4:3 rectangle in the window
  bool operator==(const ScreenLayout&) const = default;
};

// `maxFactor` bounds the whole-number step (the largest texture the renderer can hold).
ScreenLayout layoutForWindow(int windowWidth, int windowHeight, int maxFactor = INT_MAX);
