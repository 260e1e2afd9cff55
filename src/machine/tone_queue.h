#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// One entry of the speaker's queue: a square wave of the given frequency, or silence at 0 Hz,
// for durationMicros, then silence for restMicros. A note and the silence that ends it make one
// entry, so the queue counts notes as the PC's did, whose timer was too coarse for those silences
// to need an entry of their own.
struct Tone {
  double frequencyHz = 0.0;
  std::int64_t durationMicros = 0;
  std::int64_t restMicros = 0;
  bool operator==(const Tone&) const = default;
};

// The background-music queue between the game (which appends) and the voice (which plays, from
// the audio callback on the SDL device). Fixed capacity: a full queue refuses, it never drops.
// One thread pushes and one pops, and neither ever waits for the other: the callback must not
// stall behind the game, so the two meet only in the two counters below. size() and empty() may be
// asked from any thread.
class ToneQueue {
 public:
  // The most the game's tunes pile up to is 47 notes, when a landing clears four rows and the
  // level-up follows; so no tune of the game holds it up.
  static constexpr std::size_t kCapacity = 48;

  bool tryPush(const Tone& tone);
  bool tryPop(Tone& tone);
  std::size_t size() const;
  bool empty() const { return size() == 0; }
  bool full() const { return size() >= kCapacity; }

 private:
  std::array<Tone, kCapacity> ring_{};
  // Entries ever popped and ever pushed; they only grow, so pushed - popped is the count. Each is
  // written by one side only, and published with release so the slot it covers is seen whole.
  std::atomic<std::size_t> popped_{0};
  std::atomic<std::size_t> pushed_{0};
};
