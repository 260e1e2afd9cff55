#pragma once

#include <condition_variable>
#include <mutex>
#include <string_view>

#include "fake_tapes.h"

// A verifier that holds each tape until it is let go, so that a test can fill the workers.
class HeldVerifier {
 public:
  verify::Verdict operator()(std::string_view tape) {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return released_; });
    return fakeVerdict(tape);
  }
  void waitEntered(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return entered_ >= count; });
  }
  void release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int entered_ = 0;
  bool released_ = false;
};
