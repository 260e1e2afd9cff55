/*
 * Fits the largest 4:3 rectangle into the window, centres it and takes the whole-number
 * enlargement from its width. Negative window sizes count as 0.
 */
#include "sdl/screen_layout.h"

#include <algorithm>

#include "machine/frame.h"

ScreenLayout layoutForWindow(int windowWidth, int windowHeight, int sourceWidth, int sourceHeight) {
  ScreenLayout layout;
  const long long w = std::max(windowWidth, 0);
  const long long h = std::max(windowHeight, 0);
  long long width, height;
  if (w * 3 <= h * 4) {  // taller than 4:3: bars above and below
    width = w;
    // Rounded to the nearest pixel: a 1000x900 window gives 1000x750 at y 75, and a 320 wide
    // source gets factor 3.
    height = (w * 3 + 2) / 4;
  } else {  // wider: bars left and right
    height = h;
    width = (h * 4 + 1) / 3;
  }
  layout.width = static_cast<int>(width);
  layout.height = static_cast<int>(height);
  layout.x = static_cast<int>((w - width) / 2);
  layout.y = static_cast<int>((h - height) / 2);
  layout.factor = static_cast<int>(std::max<long long>(width / std::max(sourceWidth, 1), 1));
  layout.scaledWidth = layout.factor * sourceWidth;
  layout.scaledHeight = layout.factor * sourceHeight;
  return layout;
}
