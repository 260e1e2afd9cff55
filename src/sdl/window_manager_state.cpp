/*
 * Reads and changes the window's state through Xlib where SDL is built with X11, and answers
 * "nothing" or false elsewhere. x11Window turns SDL's window into the handles that the query and
 * the request both use. A state is reported only once a window manager is found to run. Change
 * messages reach the program's event queue only after followWindowManagerMessages, and they tell
 * that the state changed, not what it is now.
 */
#include "sdl/window_manager_state.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
std::optional<X11Window> x11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL needs the caller's version filled in before the call, or it refuses to fill the rest.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
  return X11Window{info.info.x11.display, info.info.x11.window};
}

bool windowManagerRuns(const X11Window& x11) {
  // True asks for the atom only if it already exists. If no client ever named it, no window
  // manager can have set the property.
  const Atom check = XInternAtom(x11.display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(x11.display, DefaultRootWindow(x11.display), check, 0, 1,
                                        False, XA_WINDOW, &type, &format, &count, &after, &data);
  // Xlib allocates the data, so it is freed on each path, whatever the status.
  if (data) XFree(data);
  return status == Success && type == XA_WINDOW && count == 1;
}

std::optional<WindowManagerState> x11WindowManagerState(SDL_Window* window) {
  const std::optional<X11Window> x11 = x11Window(window);
  if (!x11 || !windowManagerRuns(*x11)) return std::nullopt;
  Display* display = x11->display;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const Atom wide = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  const Atom tall = XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // A window without the property keeps both flags false. That is an answer, unlike the empty
  // result above, which means there is nobody to ask.
  WindowManagerState found;
  // The length counts 32-bit units, so at most 64 atoms are read.
  if (XGetWindowProperty(display, x11->window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32) {
    // Xlib hands over format 32 items as longs, even where a long has 64 bits, so they are read
    // with the stride of Atom.
    const auto* atoms = reinterpret_cast<const Atom*>(data);
    bool horizontally = false, vertically = false;
    for (unsigned long i = 0; i < count; ++i) {
      found.fullScreen |= atoms[i] == full;
      horizontally |= atoms[i] == wide;
      vertically |= atoms[i] == tall;
    }
    // The window manager keeps one atom per direction; a window stretched only in height is not
    // maximised.
    found.maximised = horizontally && vertically;
  }
  if (data) XFree(data);
  return found;
}

bool askX11WindowManagerForFullScreen(SDL_Window* window, bool full) {
  const std::optional<X11Window> x11 = x11Window(window);
  if (!x11) return false;
  Display* display = x11->display;
  // The request the desktop conventions define: 1 adds the state, 0 removes it; 1 as the source
  // says an application asks.
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = x11->window;
  request.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  request.xclient.format = 32;
  request.xclient.data.l[0] = full ? 1 : 0;
  request.xclient.data.l[1] =
      static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  // l[2], a second state to change, stays 0 from the initialiser.
  request.xclient.data.l[3] = 1;
  // The request goes to the root window with the masks a window manager listens on; setting the
  // property directly would not ask it anything.
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  // No reply is awaited, so the request is pushed out now. True means it was sent, not that the
  // window manager obeyed.
  XFlush(display);
  return true;
}
bool isWindowManagerStateChange(const SDL_SysWMmsg* message) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& event = message->msg.x11.event;
  if (event.type != PropertyNotify) return false;
  // If the atom does not exist the call gives None, which matches no real property.
  return event.xproperty.atom == XInternAtom(event.xproperty.display, "_NET_WM_STATE", True);
}
#else
bool isWindowManagerStateChange(const SDL_SysWMmsg*) {
  return false;
}

std::optional<WindowManagerState> x11WindowManagerState(SDL_Window*) {
  return std::nullopt;
}
bool askX11WindowManagerForFullScreen(SDL_Window*, bool) {
  return false;
}
#endif

bool windowMaximised(SDL_Window* window) {
  if (const auto state = x11WindowManagerState(window)) return state->maximised;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  // On X11 with no state above, no window manager was found, so SDL's own flag is not consulted.
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return false;
  return (SDL_GetWindowFlags(window) & SDL_WINDOW_MAXIMIZED) != 0;
}

void followWindowManagerMessages() {
  // SDL 2 leaves this event type off by default.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}
