#pragma once

#include <string>

// The keyboard. takeKey throws WindowClosed once the window is closed (or the terminal asks the
// program to stop) and every key typed before has been taken; the headless device throws
// ScriptEnded from any call here once its script's time is over, and a replay TapeDiverged,
// ReplayFinished or ReplayLeft (machine/control_flow.h).
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  // Pumps pending events and returns the oldest buffered key ("" when none): one character, or
  // NUL and the scan code.
  virtual std::string takeKey() = 0;
  // The PC's flag byte (bits 0-3).
  virtual int shiftState() = 0;
  // Every modifier held now reads as released until it is released and pressed again.
  virtual void clearShiftState() = 0;
};
