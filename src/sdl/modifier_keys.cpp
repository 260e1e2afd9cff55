/*
 * Maps SDL's modifier key events and the controller's two fast-drop buttons to bits of one
 * HeldModifiers, which keeps the state and tells whether it changed. Pad buttons have bits apart
 * from the keyboard's Shift keys.
 */
#include "sdl/modifier_keys.h"

#include <SDL.h>

namespace {

unsigned keyBit(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_RSHIFT:
      return HeldModifiers::kRightShift;
    case SDL_SCANCODE_LSHIFT:
      return HeldModifiers::kLeftShift;
    case SDL_SCANCODE_LCTRL:
      return HeldModifiers::kLeftCtrl;
    case SDL_SCANCODE_RCTRL:
      return HeldModifiers::kRightCtrl;
    case SDL_SCANCODE_LALT:
      return HeldModifiers::kLeftAlt;
    case SDL_SCANCODE_RALT:
      return HeldModifiers::kRightAlt;
    default:
      return 0;
  }
}

}  // namespace

bool ModifierKeys::onEvent(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
  const unsigned bit = keyBit(event.key.keysym.scancode);
  // Keys that are not modifiers end here and leave the held set untouched.
  if (bit == 0) return false;
  return held_.set(bit, event.type == SDL_KEYDOWN);
}

bool ModifierKeys::onPadButton(PadButton button, bool held) {
  return held_.set(button == kPadWest ? HeldModifiers::kPadWest : HeldModifiers::kPadEast, held);
}
