/*
 * Folds window events into two independent flags and reports only a change of their combined
 * result.
 */
#include "sdl/window_presence.h"

#include <SDL.h>

bool WindowPresence::onWindowEvent(std::uint8_t windowEvent) {
  const bool wasAway = away();
  switch (windowEvent) {
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      minimised_ = true;
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
      minimised_ = false;
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      unfocused_ = true;
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      unfocused_ = false;
      break;
    default:
      break;
  }
  // Losing focus while minimised gives false, and so does restoring a window that is still
  // unfocused.
  return away() != wasAway;
}
