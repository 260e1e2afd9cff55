#pragma once

#include <string_view>

class ScreenServices;

// The music-macro interpreter and its state, which carries from one tune to the next.
class MusicPlayer {
 public:
  void play(ScreenServices& screen, std::string_view tune);
};
