/*
 * Tracks which modifier keys and pad buttons are down and reports them as shift-state bits.
 * onEvent and onPadButton each map their input to one bit for setHeld. held_ records what is down,
 * while masked_ hides bits from shiftState until their key is released.
 */
#include "platform/sdl/modifier_keys.h"

#include <SDL.h>

#include "platform/key_buffer.h"

namespace {

// Each key has its own bit, so letting go of one Ctrl while the other is down leaves Ctrl on.
constexpr unsigned kRightShiftKey = 1, kLeftShiftKey = 2, kLeftCtrlKey = 4, kRightCtrlKey = 8,
                   kLeftAltKey = 16, kRightAltKey = 32, kPadWestKey = 64, kPadEastKey = 128;

unsigned keyBit(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_RSHIFT:
      return kRightShiftKey;
    case SDL_SCANCODE_LSHIFT:
      return kLeftShiftKey;
    case SDL_SCANCODE_LCTRL:
      return kLeftCtrlKey;
    case SDL_SCANCODE_RCTRL:
      return kRightCtrlKey;
    case SDL_SCANCODE_LALT:
      return kLeftAltKey;
    case SDL_SCANCODE_RALT:
      return kRightAltKey;
    default:
      return 0;
  }
}

}  // namespace

bool ModifierKeys::onEvent(const SDL_Event& event) {
  if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return false;
  const unsigned bit = keyBit(event.key.keysym.scancode);
  if (bit == 0) return false;
  return setHeld(bit, event.type == SDL_KEYDOWN);
}

bool ModifierKeys::onPadButton(PadButton button, bool held) {
  // Any button other than kPadWest is taken as the east one.
  return setHeld(button == kPadWest ? kPadWestKey : kPadEastKey, held);
}

bool ModifierKeys::setHeld(unsigned bit, bool held) {
  const unsigned before = held_;
  if (held) {
    held_ |= bit;
  } else {
    held_ &= ~bit;
    masked_ &= ~bit;  // released: the next press counts again
  }
  // A repeated key-down for a key already held changes nothing and gives false.
  return held_ != before;
}

bool ModifierKeys::releaseAll() {
  const bool any = held_ != 0;
  held_ = 0;
  masked_ = 0;
  return any;
}

int ModifierKeys::shiftState() const {
  // With left Shift held and masked, both are 2 and live is 0. Pressing right Shift makes held_ 3
  // and live 1, so only right Shift is reported.
  const unsigned live = held_ & ~masked_;
  int state = 0;
  if (live & (kRightShiftKey | kPadEastKey)) state |= shiftbit::kRightShift;
  if (live & (kLeftShiftKey | kPadWestKey)) state |= shiftbit::kLeftShift;
  if (live & (kLeftCtrlKey | kRightCtrlKey)) state |= shiftbit::kCtrl;
  if (live & (kLeftAltKey | kRightAltKey)) state |= shiftbit::kAlt;
  return state;
}
