/*
 * Builds zero-filled SDL keyboard and text events by value, so a test can make input without a
 * real window. keyDown and keyUp both go through keyEvent, which derives the pressed or released
 * state from the event type.
 */
#pragma once

#include <SDL.h>

#include <cstring>

// Synthetic window events, as the window system would deliver them.
inline SDL_Event keyEvent(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE,
                          Uint8 repeat = 0) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = type;
  event.key.type = type;
  event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat;
  event.key.keysym.scancode = code;
  event.key.keysym.mod = mod;
  return event;
}

inline SDL_Event keyDown(SDL_Scancode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  return keyEvent(SDL_KEYDOWN, code, mod, repeat);
}

inline SDL_Event keyUp(SDL_Scancode code, Uint16 mod = KMOD_NONE) {
  return keyEvent(SDL_KEYUP, code, mod);
}

inline SDL_Event textInput(const char* text) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_TEXTINPUT;
  // Copies at most the buffer's size less one; the zeroed last byte keeps a longer text
  // terminated.
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}
