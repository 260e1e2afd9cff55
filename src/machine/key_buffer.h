#pragma once

#include <cstddef>
#include <deque>
#include <string>

// The PC's type-ahead buffer: at most 15 keys; a key typed into a full buffer is lost.
// A key is one character, or NUL followed by the scan code for an extended key.
class KeyBuffer {
 public:
  static constexpr std::size_t kCapacity = 15;

  // False when the buffer was full and the key was dropped.
  bool push(std::string key) {
    if (keys_.size() >= kCapacity) return false;
    keys_.push_back(std::move(key));
    return true;
  }
  // The oldest key, or an empty text when none is waiting.
  std::string take() {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }

  static std::string extended(int scanCode) {
    return std::string(1, '\0') + static_cast<char>(scanCode);
  }

 private:
  std::deque<std::string> keys_;
};

// Codes of the plain keys the game knows.
namespace keycode {
inline constexpr char kBackspace = 8, kTab = 9, kEnter = 13, kEsc = 27;
}

// Scan codes of the extended keys the PC's keyboard sends (F1 to F10 follow each other).
namespace scan {
inline constexpr int kUp = 72, kDown = 80, kLeft = 75, kRight = 77, kDelete = 83, kF1 = 59,
                     kF2 = 60, kHome = 71, kEnd = 79, kPageUp = 73, kPageDown = 81, kInsert = 82,
                     kF12 = 134;
}

// Bits of the shift-state byte.
namespace shiftbit {
inline constexpr int kRightShift = 1, kLeftShift = 2, kCtrl = 4, kAlt = 8;
}
