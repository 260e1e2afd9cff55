#pragma once

#include <cstdint>

// The game's fine clock over a running counter: it stands still while paused and goes on from
// the same reading afterwards, so the game never sees the time it was away.
class PausableClock {
 public:
  // The reading for the counter's `running` microseconds.
  std::int64_t read(std::int64_t running) const {
    return (paused_ ? pausedAt_ : running) - stoodStill_;
  }
  bool paused() const { return paused_; }
  void pause(std::int64_t running) {
    if (paused_) return;
    paused_ = true;
    pausedAt_ = running;
  }
  void resume(std::int64_t running) {
    if (!paused_) return;
    paused_ = false;
    if (running > pausedAt_) stoodStill_ += running - pausedAt_;
  }

 private:
  bool paused_ = false;
  std::int64_t pausedAt_ = 0;
  std::int64_t stoodStill_ = 0;  // the counter's time spent paused, all told
};
