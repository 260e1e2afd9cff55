/*
 * Splits the window's keyboard input between two kinds of SDL event so that one stroke is not
 * typed twice. Text events give the printable characters; key presses give the control characters
 * and the extended keys, and a press that is neither gives nothing, its character being left to
 * the text event. The full-screen toggle is tested before both and types no key. No state is kept
 * between events.
 */
#include "sdl/pc_keys.h"

#include <SDL.h>

#include "machine/key_buffer.h"

namespace {

// The PC's scan code for an extended key at this position, or 0.
int extendedScanCode(SDL_Scancode code, Uint16 mod) {
  switch (code) {
    case SDL_SCANCODE_UP:
      return scan::kUp;
    case SDL_SCANCODE_DOWN:
      return scan::kDown;
    case SDL_SCANCODE_LEFT:
      return scan::kLeft;
    case SDL_SCANCODE_RIGHT:
      return scan::kRight;
    case SDL_SCANCODE_HOME:
      return scan::kHome;
    case SDL_SCANCODE_END:
      return scan::kEnd;
    case SDL_SCANCODE_PAGEUP:
      return scan::kPageUp;
    case SDL_SCANCODE_PAGEDOWN:
      return scan::kPageDown;
    case SDL_SCANCODE_INSERT:
      return scan::kInsert;
    case SDL_SCANCODE_DELETE:
      return scan::kDelete;
    case SDL_SCANCODE_F12:
      return scan::kF12;
    default:
      break;
  }
  // SDL numbers F1 to F10 in a row, and this needs the PC's codes to run the same way: F3 gives
  // kF1 + 2. F12 lies outside the run and has its own case above.
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
    return scan::kF1 + (code - SDL_SCANCODE_F1);
  }
  // Without Num Lock the keypad is the cursor block; with it the digits come as text.
  if (!(mod & KMOD_NUM)) {
    // Taking these with Num Lock on would type both an arrow and a digit for one press.
    switch (code) {
      case SDL_SCANCODE_KP_8:
        return scan::kUp;
      case SDL_SCANCODE_KP_2:
        return scan::kDown;
      case SDL_SCANCODE_KP_4:
        return scan::kLeft;
      case SDL_SCANCODE_KP_6:
        return scan::kRight;
      case SDL_SCANCODE_KP_7:
        return scan::kHome;
      case SDL_SCANCODE_KP_1:
        return scan::kEnd;
      case SDL_SCANCODE_KP_9:
        return scan::kPageUp;
      case SDL_SCANCODE_KP_3:
        return scan::kPageDown;
      case SDL_SCANCODE_KP_0:
        return scan::kInsert;
      case SDL_SCANCODE_KP_PERIOD:
        return scan::kDelete;
      default:
        break;
    }
  }
  return 0;
}

// The control character a key press types, or 0.
int controlCharacter(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER:
      return keycode::kEnter;
    case SDL_SCANCODE_ESCAPE:
      return keycode::kEsc;
    case SDL_SCANCODE_BACKSPACE:
      return keycode::kBackspace;
    case SDL_SCANCODE_TAB:
      return keycode::kTab;
    default:
      return 0;
  }
}

// The same three keys give kEnter in controlCharacter(); the two lists must agree, or Alt with one
// of them would type Enter instead of switching.
bool isEnter(SDL_Scancode code) {
  return code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_RETURN2 ||
         code == SDL_SCANCODE_KP_ENTER;
}

}  // namespace

KeyTranslation translateKeyEvent(const SDL_Event& event) {
  KeyTranslation result;
  if (event.type == SDL_TEXTINPUT) {
    // Only the PC's printable ASCII; the bytes of any other character are skipped whole.
    for (const char* p = event.text.text; *p != '\0'; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      if (c >= 32 && c <= 126) result.keys.emplace_back(1, static_cast<char>(c));
    }
    return result;
  }
  // Releases and all other events type nothing.
  if (event.type != SDL_KEYDOWN) return result;

  const SDL_Scancode code = event.key.keysym.scancode;
  const Uint16 mod = event.key.keysym.mod;
  const bool alt = (mod & KMOD_ALT) != 0;
  // Tested first, since Alt+Enter would otherwise reach controlCharacter() and type Enter. Repeats
  // of a held toggle also return here, with no key and no switch.
  if (code == SDL_SCANCODE_F11 || (alt && isEnter(code))) {
    // A held toggle key switches once.
    result.toggleFullScreen = event.key.repeat == 0;
    return result;
  }
  if (const int c = controlCharacter(code)) {
    result.keys.emplace_back(1, static_cast<char>(c));
  } else if (const int s = extendedScanCode(code, mod)) {
    result.keys.push_back(KeyBuffer::extended(s));
  }
  return result;
}
