#include "core/numeric_value.h"

#include <limits>

namespace {

bool isSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

}  // namespace

int numericValue(std::string_view text) {
  constexpr int kLargest = std::numeric_limits<int>::max();
  int value = 0;
  for (char c : text) {
    if (isSkipped(c)) continue;
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    // A hand-edited file may hold any number of digits: stay at the largest value.
    value = value > (kLargest - digit) / 10 ? kLargest : value * 10 + digit;
  }
  return value;
}
