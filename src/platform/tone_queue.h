#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

// One entry of the speaker's queue: a square wave of the given frequency, or silence at 0 Hz,
// for the given number of microseconds.
struct Tone {
  double frequencyHz = 0.0;
  std::int64_t durationMicros = 0;
  bool operator==(const Tone&) const = default;
};

// The background-music queue between the game (which appends) and the voice (which plays, from
// the audio thread on the SDL device). Fixed capacity: a full queue refuses, it never drops.
class ToneQueue {
 public:
  static constexpr std::size_t kCapacity = 38;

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
