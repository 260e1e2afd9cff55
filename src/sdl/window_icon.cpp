#include "sdl/window_icon.h"

#include <SDL.h>

void setWindowIcon(SDL_Window* window) {
  // The bytes stay the program's; the surface only lends them to SDL, which copies them.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<unsigned char*>(kWindowIconRgba), kWindowIconWidth, kWindowIconHeight, 32,
      kWindowIconWidth * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}
