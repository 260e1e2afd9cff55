#pragma once

#include <cstdint>

// Lets a frame reach the window at most once per display refresh.
class PresentPacer {
 public:
  // An unknown rate (0) counts as the common 60 Hz.
  void setRefreshRate(int hz) { intervalMicros_ = 1000000 / (hz > 0 ? hz : 60); }
  bool ready(std::int64_t now) const { return now >= nextMicros_; }
  void presented(std::int64_t now) { nextMicros_ = now + intervalMicros_; }
  std::int64_t nextMicros() const { return nextMicros_; }

 private:
  std::int64_t intervalMicros_ = 1000000 / 60;
  std::int64_t nextMicros_ = 0;
};
