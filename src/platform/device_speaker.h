#pragma once

class ToneQueue;

// Sound: the voice plays what the game appends to the queue; tonesQueued wakes a paused voice.
// Neither call throws.
class Speaker {
 public:
  virtual ~Speaker() = default;

  virtual ToneQueue& tones() = 0;
  virtual void tonesQueued() {}
};
