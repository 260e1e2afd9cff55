#pragma once

struct SDL_Window;

// The window's full screen. Where a window manager acts on the request it is the window
// system's own; where none does (a bare X session), the window makes itself a borderless window
// over the whole display instead. Either way the size it had as a window is kept to go back to.
class FullScreen {
 public:
  bool active() const { return state_ != kWindowed; }
  void enter(SDL_Window* window);
  void leave(SDL_Window* window);
  // From the state the window is really in.
  void toggle(SDL_Window* window);
  // Takes up a change of full screen the window manager made by itself.
  void follow(SDL_Window* window);

  // The window's size as a window: what it is now, or what it goes back to from full screen.
  void windowedSize(SDL_Window* window, int& width, int& height) const;
  // Learned per window: a new window asks the window system again.
  void forget() { *this = FullScreen{}; }

 private:
  enum State { kWindowed, kBySystem, kByUs };
  State state_ = kWindowed;
  int windowedWidth_ = 0, windowedHeight_ = 0;
  bool systemIgnores_ = false;  // the window system did not act on a request
  bool askedX11_ = false;       // the request went to an X11 window manager, not through SDL
};
