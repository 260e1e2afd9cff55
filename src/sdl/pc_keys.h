#pragma once

#include <string>
#include <vector>

union SDL_Event;

// What one keyboard event of the window means to the game: the keys it types, as the PC's
// keyboard delivered them (one character, or NUL and the scan code), and whether it is the
// full-screen toggle, which the game never sees.
struct KeyTranslation {
  std::vector<std::string> keys;
  bool toggleFullScreen = false;
};

// Printable characters come from text input (so every keyboard layout types what it shows);
// Enter, Esc, Backspace, Tab and the extended keys come from key presses. The system's key repeat
// arrives as repeated presses and types the key again.
KeyTranslation translateKeyEvent(const SDL_Event& event);
