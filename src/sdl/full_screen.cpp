#include "sdl/full_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include "sdl/window_manager_state.h"

namespace {

// How long a window manager is given to make the window cover the display, beyond the tenth of
// a second SDL waits for it by itself.
constexpr Uint64 kWindowManagerGraceMs = 400;

#if defined(SDL_VIDEO_DRIVER_X11)
// The window's own size on the X server (SDL reports the size it asked for as soon as it asks).
bool coversDisplay(const X11Window& x11, const SDL_Rect& bounds) {
  XSync(x11.display, False);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x11.display, x11.window, &attributes)) return false;
  return attributes.width >= bounds.w && attributes.height >= bounds.h;
}
#endif

}  // namespace

void FullScreen::enter(SDL_Window* window) {
  if (active()) return;
  SDL_GetWindowSize(window, &windowedWidth_, &windowedHeight_);
  SDL_Rect bounds;
  if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0) return;
#if defined(SDL_VIDEO_DRIVER_X11)
  const std::optional<X11Window> x11 = x11Window(window);
  if (x11 && !systemIgnores_ && !windowManagerRuns(*x11)) systemIgnores_ = true;
#endif
  if (!systemIgnores_) {
    // SDL does not see an X11 window manager's own changes of full screen, and would take a
    // request for the state it believes in as done; so there the window manager is asked
    // directly, and told what it already has when that is the case.
    askedX11_ =
        x11WindowManagerState(window).has_value() && askX11WindowManagerForFullScreen(window, true);
    if (!askedX11_) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    bool covered = true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (x11) {
      const Uint64 deadline = SDL_GetTicks64() + kWindowManagerGraceMs;
      while (!(covered = coversDisplay(*x11, bounds)) && SDL_GetTicks64() < deadline) {
        SDL_Delay(10);
      }
    }
#endif
    if (covered) {
      state_ = kBySystem;
      SDL_ShowCursor(SDL_DISABLE);
      return;
    }
    if (askedX11_) {
      askX11WindowManagerForFullScreen(window, false);
    } else {
      SDL_SetWindowFullscreen(window, 0);
    }
    askedX11_ = false;
    systemIgnores_ = true;
  }
  // Without a window manager the window's own place and size are what the display shows.
  SDL_SetWindowBordered(window, SDL_FALSE);
  SDL_SetWindowPosition(window, bounds.x, bounds.y);
  SDL_SetWindowSize(window, bounds.w, bounds.h);
  SDL_RaiseWindow(window);
  state_ = kByUs;
  SDL_ShowCursor(SDL_DISABLE);
}

void FullScreen::leave(SDL_Window* window) {
  if (!active()) return;
  if (state_ == kBySystem && askedX11_) {
    // The window manager puts back the size and place it had before; the size kept here may be
    // the full screen's own, when the window manager made the full screen itself.
    askX11WindowManagerForFullScreen(window, false);
    state_ = kWindowed;
    SDL_ShowCursor(SDL_ENABLE);
    return;
  }
  if (state_ == kBySystem) {
    SDL_SetWindowFullscreen(window, 0);
  } else {
    SDL_SetWindowBordered(window, SDL_TRUE);
  }
  // Without a window manager nothing else gives the window its old size and place back.
  if (windowedWidth_ > 0) SDL_SetWindowSize(window, windowedWidth_, windowedHeight_);
  if (state_ == kByUs) {
    // SDL's position code is a bit mask over the display's index, made in unsigned arithmetic.
    const auto display = static_cast<unsigned>(SDL_GetWindowDisplayIndex(window));
    const auto centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    SDL_SetWindowPosition(window, centred, centred);
  }
  state_ = kWindowed;
  SDL_ShowCursor(SDL_ENABLE);
}

void FullScreen::follow(SDL_Window* window) {
  if (state_ == kByUs) return;  // the window's own borderless cover, which no one else undoes
  bool full = false;
  if (const auto state = x11WindowManagerState(window)) {
    full = state->fullScreen;
    askedX11_ = true;
  } else {
    full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
  }
  const State now = full ? kBySystem : kWindowed;
  if (now == state_) return;
  // Its size from before is not known here; leaving, the window system puts it back.
  if (now == kBySystem) windowedWidth_ = windowedHeight_ = 0;
  state_ = now;
  SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
}

void FullScreen::toggle(SDL_Window* window) {
  // The window manager may have begun or ended a full screen by a key of its own.
  follow(window);
  if (active()) {
    leave(window);
  } else {
    enter(window);
  }
}

void FullScreen::windowedSize(SDL_Window* window, int& width, int& height) const {
  if (active()) {
    width = windowedWidth_;
    height = windowedHeight_;
  } else {
    SDL_GetWindowSize(window, &width, &height);
  }
}
