#pragma once

#include <string>

// The score and the level are shown as their digits after one blank, so the digits of a number
// drawn at x begin at x + 8.
inline std::string blankedNumber(int value) {
  // Built by appending: g++ 12 warns falsely (-Wrestrict) on " " + std::to_string(value).
  std::string text(1, ' ');
  text += std::to_string(value);
  return text;
}
