#pragma once

#include <chrono>
#include <thread>

// Waits in real time, up to a limit, for a condition on the voice's state: how long it took in
// ms, or -1. The tone queue is lock-free and the callback that takes from it tells no one (it
// shares no lock with the game by design), so its state is looked at every 0.1 ms; the limit only
// bounds the wait.
template <typename Condition>
double waitUntil(Condition condition, double limitMs = 3000) {
  const auto start = std::chrono::steady_clock::now();
  const auto elapsedMs = [start] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  while (!condition()) {
    if (elapsedMs() > limitMs) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return elapsedMs();
}
