#pragma once

#include <algorithm>

namespace board {

// How many runs one board query lists, at least and at most.
constexpr int kBoardLimitMin = 1;
constexpr int kBoardLimitMax = 100;

inline int clampedBoardLimit(int limit) {
  return std::clamp(limit, kBoardLimitMin, kBoardLimitMax);
}

}  // namespace board
