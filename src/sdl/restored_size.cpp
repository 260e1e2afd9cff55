/*
 * Keeps the last two differing plain sizes and picks the one to go back to.
 */
#include "sdl/restored_size.h"

void RestoredSize::observe(bool plain, int width, int height) {
  const Size now{width, height};
  if (!plain || now == last_) return;
  beforeLast_ = last_;
  last_ = now;
}

void RestoredSize::restoredFor(bool plain, int width, int height, int& restoredWidth,
                               int& restoredHeight) const {
  Size restored{width, height};
  if (!plain && last_.width > 0) {
    // After plain sizes 800x600 and 1920x1080, a window maximised at 1920x1080 goes back to
    // 800x600.
    const bool lastWasTheNewSize = last_ == Size{width, height} && beforeLast_.width > 0;
    restored = lastWasTheNewSize ? beforeLast_ : last_;
  }
  restoredWidth = restored.width;
  restoredHeight = restored.height;
}
