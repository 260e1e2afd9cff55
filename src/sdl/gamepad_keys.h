#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "machine/typematic.h"

// What a game controller's buttons mean to the game, as the keys of the PC's keyboard: the
// d-pad and the left stick are the arrows (up, or the south button, turns), Start is Enter, Back
// is Esc. Each push types its key once; a held arrow repeats as the PC keyboard's typematic does,
// and only the arrow pushed last, while Start and Back never repeat (a held Back would end the
// game and then leave the program). The west and east buttons are the fast drop, as Shift: they
// type nothing and are read with dropHeld(). Several controllers act as one.
class GamepadKeys {
 public:
  enum Button { kDpadUp, kDpadDown, kDpadLeft, kDpadRight, kSouth, kWest, kEast, kStart, kBack };
  enum Side { kWestSide, kEastSide };

  // The typematic's delay before the first repeat and its period.
  static constexpr std::int64_t kRepeatDelayMicros = typematic::kRepeatDelayMicros;
  static constexpr std::int64_t kRepeatPeriodMicros = typematic::kRepeatPeriodMicros;
  // The left stick counts as pushed past this much of its travel, and as let go below the
  // second figure; the gap keeps a stick held near the edge from chattering.
  static constexpr int kStickPush = 16384, kStickLetGo = 12288;

  // Each returns the keys typed (one character, or NUL and the scan code), oldest first.
  std::vector<std::string> onButton(int pad, Button button, bool down, std::int64_t now);
  // One axis of the left stick moved, to -32768..32767 (down is positive). The stick is read as
  // four directions, the one pushed furthest, so a push to the side never also turns.
  std::vector<std::string> onStick(int pad, bool vertical, int value, std::int64_t now);
  // The controller is gone: what it held is let go.
  std::vector<std::string> onRemoved(int pad, std::int64_t now);
  // Every controller let go, as when the window loses the keyboard.
  void releaseAll();
  // The repeats due by `now`.
  std::vector<std::string> repeat(std::int64_t now);
  std::optional<std::int64_t> nextRepeatMicros() const;

  bool dropHeld(Side side) const;

 private:
  enum Direction { kNone, kUp, kDown, kLeft, kRight };
  struct Pad {
    int id = 0;
    unsigned buttons = 0;  // bit per Button
    int x = 0, y = 0;
    Direction stick = kNone;
  };
  Pad& pad(int id);
  // The keys held over all controllers, as bits (see gamepad_keys.cpp).
  unsigned keysHeld() const;
  std::vector<std::string> follow(unsigned before, std::int64_t now);

  std::vector<Pad> pads_;
  int repeating_ = -1;  // the key that repeats, or none
  std::int64_t nextRepeat_ = 0;
};
