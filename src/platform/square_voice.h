#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/tone_queue.h"

// The speaker's one voice: takes tones from the queue one after the other and plays them as a
// square wave at the given sample rate.
class SquareVoice {
 public:
  SquareVoice(ToneQueue& queue, int sampleRate);

  // Renders n mono samples of what the queue holds; silence once it is empty.
  void render(std::int16_t* out, std::size_t n);
  // Plays n samples without producing them, so a silent player keeps the same pace.
  void skip(std::size_t n);
  // Nothing is sounding and the queue is empty.
  bool idle() const;

 private:
  bool startNextTone();

  ToneQueue& queue_;
  int sampleRate_;
  Tone current_{};
  std::int64_t samplesLeft_ = 0;
  double phase_ = 0.0;
};
