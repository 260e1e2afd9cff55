#pragma once

#include <cstdint>

// Whether the player is at the window: not when it is minimised or hidden, nor when another
// window has the keyboard. A window starts as present, since a window system without a window
// manager may never say it has the focus; only what the events say changes that.
class WindowPresence {
 public:
  // Follows one SDL_WINDOWEVENT_* code; true when away() changed.
  bool onWindowEvent(std::uint8_t windowEvent);
  bool away() const { return minimised_ || unfocused_; }
  void reset() { *this = WindowPresence{}; }

 private:
  bool minimised_ = false;
  bool unfocused_ = false;
};
