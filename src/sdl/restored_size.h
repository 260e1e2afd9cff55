#pragma once

// The size the window goes back to from maximised or full screen, learned from the sizes it has
// had. A window manager may report the new size of a maximise or a full screen before the state
// that explains it; then the last size seen as a plain window is that new size, and the one
// before it is the one to go back to.
class RestoredSize {
 public:
  // The window has `width` x `height`; `plain`: neither maximised nor full screen.
  void observe(bool plain, int width, int height);
  // The size to keep for a window that has `width` x `height` now.
  void restoredFor(bool plain, int width, int height, int& restoredWidth,
                   int& restoredHeight) const;

 private:
  struct Size {
    int width = 0, height = 0;
    bool operator==(const Size&) const = default;
  };
  Size last_, beforeLast_;
};
