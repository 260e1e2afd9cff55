#include "machine/tone_queue.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ToneQueue, KeepsOrderAcrossTheWrapAndRefusesWhenFull) {
  ToneQueue queue;
  Tone tone;
  EXPECT_FALSE(queue.tryPop(tone));
  std::int64_t next = 0, expected = 0;
  // Fill and drain by uneven amounts, so the ends of the ring meet everywhere in it.
  for (int round = 0; round < 10; ++round) {
    while (queue.tryPush({440.0, next, 0})) ++next;
    EXPECT_TRUE(queue.full());
    EXPECT_EQ(queue.size(), ToneQueue::kCapacity);
    for (int i = 0; i < 7 + round * 3 && queue.tryPop(tone); ++i) {
      ASSERT_EQ(tone.durationMicros, expected++);
    }
  }
  while (queue.tryPop(tone)) ASSERT_EQ(tone.durationMicros, expected++);
  EXPECT_EQ(expected, next);
  EXPECT_TRUE(queue.empty());
}

TEST(ToneQueue, OneThreadPushesAnotherPopsNothingLostOrTorn) {
  // The game and the audio callback: the pusher waits while the queue is full, never drops.
  constexpr std::int64_t kTones = 200000;
  ToneQueue queue;
  std::thread pusher([&] {
    for (std::int64_t i = 0; i < kTones; ++i) {
      while (!queue.tryPush({static_cast<double>(i), i, -i})) std::this_thread::yield();
    }
  });
  std::int64_t expected = 0;
  Tone tone;
  while (expected < kTones) {
    ASSERT_LE(queue.size(), ToneQueue::kCapacity);
    if (!queue.tryPop(tone)) {
      std::this_thread::yield();
      continue;
    }
    // Every field from the same push: a slot is never seen half written.
    ASSERT_EQ(tone, (Tone{static_cast<double>(expected), expected, -expected}));
    ++expected;
  }
  pusher.join();
  EXPECT_TRUE(queue.empty());
}

}  // namespace
