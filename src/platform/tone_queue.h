#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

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
// the audio thread on the SDL device). Fixed capacity: a full queue refuses, it never drops.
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
  mutable std::mutex mutex_;
  std::array<Tone, kCapacity> ring_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};
