#include "machine/tone_queue.h"

bool ToneQueue::tryPush(const Tone& tone) {
  const std::size_t pushed = pushed_.load(std::memory_order_relaxed);
  if (pushed - popped_.load(std::memory_order_acquire) >= kCapacity) return false;
  ring_[pushed % kCapacity] = tone;
  pushed_.store(pushed + 1, std::memory_order_release);
  return true;
}

bool ToneQueue::tryPop(Tone& tone) {
  const std::size_t popped = popped_.load(std::memory_order_relaxed);
  if (pushed_.load(std::memory_order_acquire) == popped) return false;
  tone = ring_[popped % kCapacity];
  popped_.store(popped + 1, std::memory_order_release);
  return true;
}

std::size_t ToneQueue::size() const {
  // Popped first: pushed only grows, so it is never read below the popped count read before it.
  const std::size_t popped = popped_.load(std::memory_order_acquire);
  return pushed_.load(std::memory_order_acquire) - popped;
}
