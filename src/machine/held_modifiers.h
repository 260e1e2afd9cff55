#pragma once

// The Shift, Ctrl and Alt keys held down, one bit per physical key (so that releasing one Ctrl
// keeps the other's bit), read as the PC's shift-state byte. After clear(), a key held at that
// moment reads as released until it is released and pressed again, which is what writing 0 to
// the PC's flag byte achieved. Each device maps its own key events onto these bits.
class HeldModifiers {
 public:
  enum Key : unsigned {
    kRightShift = 1,
    kLeftShift = 2,
    kLeftCtrl = 4,
    kRightCtrl = 8,
    kLeftAlt = 16,
    kRightAlt = 32,
    kPadWest = 64,  // a game controller's fast-drop buttons: a left and a right Shift of their own
    kPadEast = 128,
  };

  // True when that changed anything held.
  bool set(unsigned key, bool held) {
    const unsigned before = held_;
    if (held) {
      held_ |= key;
    } else {
      held_ &= ~key;
      masked_ &= ~key;  // released: the next press counts again
    }
    return held_ != before;
  }
  // Every key reads as released, as when the window loses the keyboard; true when any was held.
  bool releaseAll() {
    const bool any = held_ != 0;
    held_ = 0;
    masked_ = 0;
    return any;
  }
  void clear() { masked_ = held_; }
  int shiftState() const;

 private:
  unsigned held_ = 0;
  unsigned masked_ = 0;
};
