/*
 * A first-in, first-out ring of tones in which each operation holds the mutex, so pushing and
 * popping can run on different threads.
 */
#include "platform/tone_queue.h"

bool ToneQueue::tryPush(const Tone& tone) {
  std::lock_guard lock(mutex_);
  if (count_ >= kCapacity) return false;
  // The free slot lies count_ places after the oldest tone, wrapping at the end: head_ 46 with 3
  // tones gives 49 % 48 = 1.
  ring_[(head_ + count_) % kCapacity] = tone;
  ++count_;
  return true;
}

bool ToneQueue::tryPop(Tone& tone) {
  std::lock_guard lock(mutex_);
  if (count_ == 0) return false;
  tone = ring_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return true;
}

std::size_t ToneQueue::size() const {
  std::lock_guard lock(mutex_);
  return count_;
}
