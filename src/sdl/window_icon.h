#pragma once

struct SDL_Window;

// The desktop icon the window shows, as RGBA bytes row by row (made from data/icons at build time).
extern const int kWindowIconWidth;
extern const int kWindowIconHeight;
extern const unsigned char kWindowIconRgba[];

// Gives the window the game's icon.
void setWindowIcon(SDL_Window* window);
