#pragma once

#include <cstddef>

#include "machine/tone_queue.h"

// Sound: the voice plays the tones the game appends, in order, while the game goes on; tonesQueued
// wakes a paused voice. No call here throws.
class Speaker {
 public:
  virtual ~Speaker() = default;

  // Appends a tone; false, with nothing appended, while the voice's queue is full.
  virtual bool queueTone(const Tone& tone) = 0;
  // The tones appended that the voice has not yet taken.
  virtual std::size_t tonesWaiting() = 0;
  virtual void tonesQueued() {}
};
