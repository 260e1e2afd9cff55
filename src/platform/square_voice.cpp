/*
 * Turns queued tones into 16-bit samples, or lets their time pass unheard. Both render and skip
 * draw on the same samplesLeft_ count and fetch the next tone only when it runs out, so either can
 * stop mid-tone and the next call carries on from there.
 */
#include "platform/square_voice.h"

#include <cmath>

SquareVoice::SquareVoice(ToneQueue& queue, int sampleRate) : queue_(queue), sampleRate_(sampleRate) {}

bool SquareVoice::startNextTone() {
  if (!queue_.tryPop(current_)) return false;
  // The fraction of a sample is dropped: 1000 microseconds at 44100 Hz give 44 samples.
  samplesLeft_ = current_.durationMicros * sampleRate_ / 1000000;
  return true;
}

void SquareVoice::render(std::int16_t* out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    // A loop, not a single test, because a tone shorter than one sample yields a count of 0 and
    // the next one must be fetched at once.
    while (samplesLeft_ <= 0) {
      if (!startNextTone()) {
        current_ = Tone{};
        break;
      }
    }
    std::int16_t sample = 0;
    if (samplesLeft_ > 0) {
      --samplesLeft_;
      if (current_.frequencyHz > 0.0) {
        phase_ += current_.frequencyHz / sampleRate_;
        // Keeps the phase within one cycle, from 0 up to 1. It carries over between tones, so a
        // new tone continues the wave where the last one stopped.
        phase_ -= std::floor(phase_);
        sample = phase_ < 0.5 ? 8000 : -8000;
      }
    }
    out[i] = sample;
  }
}

void SquareVoice::skip(std::size_t n) {
  auto left = static_cast<std::int64_t>(n);
  while (left > 0) {
    if (samplesLeft_ <= 0 && !startNextTone()) return;
    const std::int64_t step = samplesLeft_ < left ? samplesLeft_ : left;
    samplesLeft_ -= step;
    left -= step;
  }
}

bool SquareVoice::idle() const { return samplesLeft_ <= 0 && queue_.empty(); }
