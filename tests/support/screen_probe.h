#pragma once

#include "present/screen_services.h"

// The parts behind the screen services, for tests: the frame to write directly, the music
// player's state and log, the drawing macros' pen.
struct ScreenProbe {
  static Frame& frame(ScreenServices& screen) { return screen.canvas_.pixels(); }
  static MusicPlayer& music(ScreenServices& screen) { return screen.music_; }
  static const DrawPen& pen(const ScreenServices& screen) { return screen.macro_.pen(); }
};
