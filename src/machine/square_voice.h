#pragma once

#include <cstddef>
#include <cstdint>

#include "machine/tone_queue.h"

// The speaker's one voice: takes tones from the queue one after the other and plays them as a
// square wave at the given sample rate, at a modest volume and with edges rounded by a gentle
// low-pass, the way a small speaker cone sounds. Tone boundaries fall on exact sample positions
// worked out from the summed durations, so a long tune does not drift from its nominal timing.
class SquareVoice {
 public:
  // Peak level as a share of full scale.
  static constexpr double kAmplitude = 0.22;
  // Samples over which a note fades in from silence and out into it, so nothing clicks.
  static constexpr int kRampSamples = 16;
  // Corner of the low-pass (two one-pole stages).
  static constexpr double kLowPassHz = 6000.0;

  SquareVoice(ToneQueue& queue, int sampleRate);

  // Renders n mono samples of what the queue holds; silence once it is empty.
  void render(std::int16_t* out, std::size_t n);
  // Plays n samples without producing them, so a silent player keeps the same pace: the queue is
  // taken from at exactly the sample positions render() would take from it.
  void skip(std::size_t n);
  // Nothing is sounding and the queue is empty.
  bool idle() const;
  // Idle, and the fade of the last note has died away: further samples are all 0.
  bool quiet() const;

  int sampleRate() const { return sampleRate_; }
  // Samples rendered or skipped so far.
  std::int64_t position() const { return position_; }

 private:
  // Makes the tone under the current position current, taking from the queue as tones end;
  // false when nothing is left to play.
  bool advance();
  // How many of `wanted` samples from the current position lie in one stretch of the tone.
  std::size_t chunkFrom(bool playing, std::size_t wanted) const;
  std::int16_t nextSample(bool sounding);

  ToneQueue& queue_;
  int sampleRate_;
  double lowPass_;

  bool playing_ = false;       // a tone from the queue is current
  double frequency_ = 0.0;     // its pitch; 0 for a silent entry
  std::int64_t position_ = 0;  // in samples
  std::int64_t toneEnd_ = 0;   // end of the current tone in samples x 1e6, exact
  std::int64_t toneEndSample_ = 0;
  std::int64_t soundEndSample_ = 0;  // where its sounding part gives way to its rest

  double oscillatorHz_ = 0.0;  // keeps running through the fade-out after a note
  double phase_ = 0.0;         // 0..1, high for the first half
  double envelope_ = 0.0;
  double stage1_ = 0.0;
  double stage2_ = 0.0;
};
