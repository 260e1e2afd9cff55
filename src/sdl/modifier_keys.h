#pragma once

#include "machine/held_modifiers.h"

union SDL_Event;

// The Shift, Ctrl and Alt keys held down, as the PC's shift-state byte (bit 0 right Shift, 1 left
// Shift, 2 Ctrl, 3 Alt). After clear(), a key held at that moment reads as released until it is
// released and pressed again.
class ModifierKeys {
 public:
  // Follows one event; true when the set of held modifier keys changed.
  bool onEvent(const SDL_Event& event);
  // A game controller's fast-drop button, which holds a Shift key of its own: the west button
  // the left Shift's bit, the east button the right one's. True when that changed anything held.
  enum PadButton { kPadWest, kPadEast };
  bool onPadButton(PadButton button, bool held);
  // Every key reads as released, as when the window loses the keyboard; true when any was held.
  bool releaseAll() { return held_.releaseAll(); }
  void clear() { held_.clear(); }
  int shiftState() const { return held_.shiftState(); }

 private:
  HeldModifiers held_;
};
