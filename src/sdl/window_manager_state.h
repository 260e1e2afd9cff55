#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

// The window's state as the window manager has it, which may have changed it by a key or a menu
// of its own, unasked. SDL follows the window manager's maximise, but not its full screen.
struct WindowManagerState {
  bool fullScreen = false;
  bool maximised = false;
};

#if defined(SDL_VIDEO_DRIVER_X11)
// The window on the X server, for the calls SDL does not make.
struct X11Window {
  Display* display = nullptr;
  Window window = 0;
};
// Nothing where the window is not on X11.
std::optional<X11Window> x11Window(SDL_Window* window);
// Whether a window manager that follows the desktop conventions runs (it names its own window on
// the root).
bool windowManagerRuns(const X11Window& x11);
#endif

// What an X11 window manager says of the window (its _NET_WM_STATE); nothing where the window is
// not on X11 or no window manager runs there.
std::optional<WindowManagerState> x11WindowManagerState(SDL_Window* window);

// Asks the X11 window manager to put the window into full screen or take it out; false when the
// window is not on X11.
bool askX11WindowManagerForFullScreen(SDL_Window* window, bool full);

// Whether the window is maximised: as the X11 window manager says, never on a bare X server, and
// as SDL says elsewhere.
bool windowMaximised(SDL_Window* window);

// Whether the window system's message (an SDL_SYSWMEVENT's) tells of a change of the window
// manager's state of a window.
bool isWindowManagerStateChange(const SDL_SysWMmsg* message);
// Lets those messages through SDL's queue.
void followWindowManagerMessages();
