/*
 * Folds the physical key bits into the shift-state byte, skipping masked keys; either key of a
 * pair sets the shared bit.
 */
#include "machine/held_modifiers.h"

#include "machine/key_buffer.h"

int HeldModifiers::shiftState() const {
  const unsigned live = held_ & ~masked_;
  int state = 0;
  if (live & (kRightShift | kPadEast)) state |= shiftbit::kRightShift;
  if (live & (kLeftShift | kPadWest)) state |= shiftbit::kLeftShift;
  if (live & (kLeftCtrl | kRightCtrl)) state |= shiftbit::kCtrl;
  if (live & (kLeftAlt | kRightAlt)) state |= shiftbit::kAlt;
  return state;
}
