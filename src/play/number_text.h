#pragma once

#include <string>

// The score and the level are shown as their digits after one blank, so the digits of a number
// drawn at x begin at x + 8.
inline std::string blankedNumber(int value) {
  return " " + std::to_string(value);
}
