#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "machine/held_modifiers.h"
#include "web/web_contract.h"

// What one keyboard event of the page means to the game, as the window device gives it: the
// keys it types (one character, or NUL and the PC's scan code), whether it is the full-screen
// toggle, and whether the browser's own action for it is to be prevented (only for keys the game
// takes, so that the browser's other shortcuts keep working).
struct WebKeyTranslation {
  std::vector<std::string> keys;
  bool toggleFullScreen = false;
  bool preventDefault = false;
};

// A key press (its modifier flags are webcontract's kKey bits), from the event's `code` (the key's
// place on the keyboard) and `key` (what it types on the player's layout). Printable characters
// come from `key`, so every layout types what it shows; Enter, Esc, Backspace, Tab and the extended
// keys come from `code`. A held key's repeats type it again. Ctrl or Alt alone with a character is
// the browser's (or the system's) shortcut and types nothing; both together are AltGr, which types
// the character.
WebKeyTranslation translateWebKeyDown(std::string_view code, std::string_view key, int flags);

// Shift, Ctrl and Alt held, as the PC's shift-state byte (bit 0 right Shift, 1 left Shift, 2 Ctrl,
// 3 Alt), followed key by key from the events' `code`. After clear(), a key held at that moment
// reads as released until it is released and pressed again.
class WebModifierKeys {
 public:
  // Follows one key event; true when the set of held modifier keys changed.
  bool onKey(std::string_view code, bool down);
  // Every key reads as released, as when the page loses the keyboard; true when any was held.
  bool releaseAll() { return held_.releaseAll(); }
  void clear() { held_.clear(); }
  int shiftState() const { return held_.shiftState(); }

 private:
  HeldModifiers held_;
};
