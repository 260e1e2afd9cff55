/*
 * Turns button, stick and removal events from several controllers into typed keys by comparing
 * what is held before and after each event. keysHeld() folds the state of all pads into one set of
 * key bits; a handler takes that set, changes its own pad, and follow() types the keys newly in
 * the set. A pushed arrow also arms the repeat, whose due time repeat() advances and
 * nextRepeatMicros() reports. The west and east buttons stay out of the set and are read straight
 * from the pads.
 */
#include "sdl/gamepad_keys.h"

#include <algorithm>
#include <cstdlib>

#include "machine/key_buffer.h"

namespace {

// The keys a controller types, in the order they are typed when several arrive at once.
enum Key { kUpKey, kDownKey, kLeftKey, kRightKey, kEnterKey, kEscKey, kKeyCount };

std::string keyText(int key) {
  switch (key) {
    case kUpKey:
      return KeyBuffer::extended(scan::kUp);
    case kDownKey:
      return KeyBuffer::extended(scan::kDown);
    case kLeftKey:
      return KeyBuffer::extended(scan::kLeft);
    case kRightKey:
      return KeyBuffer::extended(scan::kRight);
    case kEnterKey:
      return std::string(1, keycode::kEnter);
    default:
      return std::string(1, keycode::kEsc);
  }
}

bool repeats(int key) {
  // Relies on the four arrows standing first in Key.
  return key <= kRightKey;
}

constexpr unsigned bit(int n) {
  return 1u << n;
}

}  // namespace

// A pad's state is made at its first event, with nothing held. The reference holds only until
// pads_ next changes size.
GamepadKeys::Pad& GamepadKeys::pad(int id) {
  for (Pad& p : pads_) {
    if (p.id == id) return p;
  }
  pads_.push_back(Pad{id});
  return pads_.back();
}

unsigned GamepadKeys::keysHeld() const {
  unsigned keys = 0;
  for (const Pad& p : pads_) {
    // Sources of the same key share one bit, so pressing south while the d-pad is held up types
    // nothing more.
    if (p.buttons & (bit(kDpadUp) | bit(kSouth)) || p.stick == kUp) keys |= bit(kUpKey);
    if (p.buttons & bit(kDpadDown) || p.stick == kDown) keys |= bit(kDownKey);
    if (p.buttons & bit(kDpadLeft) || p.stick == kLeft) keys |= bit(kLeftKey);
    if (p.buttons & bit(kDpadRight) || p.stick == kRight) keys |= bit(kRightKey);
    if (p.buttons & bit(kStart)) keys |= bit(kEnterKey);
    if (p.buttons & bit(kBack)) keys |= bit(kEscKey);
  }
  return keys;
}

std::vector<std::string> GamepadKeys::follow(unsigned before, std::int64_t now) {
  const unsigned after = keysHeld();
  std::vector<std::string> typed;
  for (int key = 0; key < kKeyCount; ++key) {
    if ((after & bit(key)) && !(before & bit(key))) {
      typed.push_back(keyText(key));
      if (repeats(key)) {
        repeating_ = key;
        nextRepeat_ = now + kRepeatDelayMicros;
      }
    }
  }
  // Another arrow still held does not take over the repeat; it has to be pushed again.
  if (repeating_ >= 0 && !(after & bit(repeating_))) repeating_ = -1;
  return typed;
}

std::vector<std::string> GamepadKeys::onButton(int id, Button button, bool down, std::int64_t now) {
  const unsigned before = keysHeld();
  Pad& p = pad(id);
  if (down) {
    p.buttons |= bit(button);
  } else {
    p.buttons &= ~bit(button);
  }
  return follow(before, now);
}

std::vector<std::string> GamepadKeys::onStick(int id, bool vertical, int value, std::int64_t now) {
  const unsigned before = keysHeld();
  Pad& p = pad(id);
  (vertical ? p.y : p.x) = value;
  const int x = p.x, y = p.y;
  const auto along = [x, y](Direction d) {
    switch (d) {
      case kUp:
        return -y;
      case kDown:
        return y;
      case kLeft:
        return -x;
      case kRight:
        return x;
      default:
        return 0;
    }
  };
  const Direction furthest =
      std::abs(x) >= std::abs(y) ? (x < 0 ? kLeft : kRight) : (y < 0 ? kUp : kDown);
  // The direction held stays while the stick is still out that way, unless it has swung further
  // out another way.
  const bool keep = p.stick != kNone && along(p.stick) >= kStickLetGo &&
                    (furthest == p.stick || along(furthest) < kStickPush);
  // Pushed right and now at x 14000, y 0, the stick stays right, being above 12288. At x 14000, y
  // -17000 it turns to up, since that is further out and past 16384.
  if (!keep) p.stick = along(furthest) >= kStickPush ? furthest : kNone;
  return follow(before, now);
}

std::vector<std::string> GamepadKeys::onRemoved(int id, std::int64_t now) {
  const unsigned before = keysHeld();
  pads_.erase(std::remove_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; }),
              pads_.end());
  return follow(before, now);
}

void GamepadKeys::releaseAll() {
  // The stick positions go too, so a stick still held out types its arrow again at its next
  // movement.
  pads_.clear();
  repeating_ = -1;
}

// An arrow pushed at time 0 and asked about at 600000 gives two keys, due at 500000 and 591743;
// the next is due at 683486.
std::vector<std::string> GamepadKeys::repeat(std::int64_t now) {
  std::vector<std::string> typed;
  if (repeating_ < 0) return typed;
  // After a long stall the buffer could take no more than its fifteen keys anyway.
  while (nextRepeat_ <= now && typed.size() < KeyBuffer::kCapacity) {
    typed.push_back(keyText(repeating_));
    nextRepeat_ += kRepeatPeriodMicros;
  }
  // Still behind after a full buffer, the rest of the backlog is dropped and the rhythm starts
  // again from now.
  if (nextRepeat_ <= now) nextRepeat_ = now + kRepeatPeriodMicros;
  return typed;
}

std::optional<std::int64_t> GamepadKeys::nextRepeatMicros() const {
  if (repeating_ < 0) return std::nullopt;
  return nextRepeat_;
}

bool GamepadKeys::dropHeld(Side side) const {
  const unsigned button = bit(side == kWestSide ? kWest : kEast);
  return std::any_of(pads_.begin(), pads_.end(),
                     [button](const Pad& p) { return (p.buttons & button) != 0; });
}
