#include "machine/square_voice.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::int64_t kMicrosPerSecond = 1000000;
constexpr double kPi = 3.14159265358979323846;

// The band-limiting correction for a step at phase 0 (polyBLEP), so high notes do not alias.
double stepCorrection(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

SquareVoice::SquareVoice(ToneQueue& queue, int sampleRate)
    : queue_(queue),
      sampleRate_(sampleRate),
      lowPass_(1.0 - std::exp(-2.0 * kPi * kLowPassHz / sampleRate)) {}

bool SquareVoice::advance() {
  while (!playing_ || position_ >= toneEndSample_) {
    Tone tone;
    if (!queue_.tryPop(tone)) {
      playing_ = false;
      frequency_ = 0.0;
      return false;
    }
    // A tone that follows another starts exactly where that one ended; after a gap in the queue
    // it starts now.
    const std::int64_t start = playing_ ? toneEnd_ : position_ * kMicrosPerSecond;
    const std::int64_t soundEnd =
        start + std::max<std::int64_t>(tone.durationMicros, 0) * sampleRate_;
    toneEnd_ = soundEnd + std::max<std::int64_t>(tone.restMicros, 0) * sampleRate_;
    soundEndSample_ = (soundEnd + kMicrosPerSecond - 1) / kMicrosPerSecond;
    toneEndSample_ = (toneEnd_ + kMicrosPerSecond - 1) / kMicrosPerSecond;
    playing_ = true;
    frequency_ = tone.frequencyHz > 0.0 ? tone.frequencyHz : 0.0;
    if (frequency_ > 0.0) {
      // From silence a note starts at the top of its wave; straight after a note it carries on
      // the same wave, so legato stays smooth.
      if (envelope_ <= 0.0) phase_ = 0.0;
      oscillatorHz_ = frequency_;
    }
  }
  return true;
}

std::size_t SquareVoice::chunkFrom(bool playing, std::size_t wanted) const {
  if (!playing) return wanted;
  // The sounding part and the rest after it are played as two stretches.
  const std::int64_t boundary = position_ < soundEndSample_ ? soundEndSample_ : toneEndSample_;
  return std::min<std::size_t>(wanted, static_cast<std::size_t>(boundary - position_));
}

std::int16_t SquareVoice::nextSample(bool sounding) {
  constexpr double kRampStep = 1.0 / kRampSamples;
  envelope_ =
      sounding ? std::min(1.0, envelope_ + kRampStep) : std::max(0.0, envelope_ - kRampStep);

  double wave = 0.0;
  if (envelope_ > 0.0) {
    const double dt = oscillatorHz_ / sampleRate_;
    double halfway = phase_ + 0.5;
    if (halfway >= 1.0) halfway -= 1.0;
    wave = (phase_ < 0.5 ? 1.0 : -1.0) + stepCorrection(phase_, dt) - stepCorrection(halfway, dt);
    wave *= envelope_;
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
  }
  stage1_ += lowPass_ * (wave - stage1_);
  stage2_ += lowPass_ * (stage1_ - stage2_);
  if (wave == 0.0 && std::abs(stage2_) < 1e-7 && std::abs(stage1_) < 1e-7) {
    stage1_ = 0.0;  // settle exactly, and keep clear of denormals
    stage2_ = 0.0;
  }
  const double level = std::clamp(stage2_, -1.0, 1.0) * kAmplitude * 32767.0;
  return static_cast<std::int16_t>(std::lround(level));
}

void SquareVoice::render(std::int16_t* out, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    const bool playing = advance();
    const std::size_t chunk = chunkFrom(playing, n - i);
    const bool sounding = playing && frequency_ > 0.0 && position_ < soundEndSample_;
    for (std::size_t j = 0; j < chunk; ++j) out[i + j] = nextSample(sounding);
    position_ += static_cast<std::int64_t>(chunk);
    i += chunk;
  }
}

void SquareVoice::skip(std::size_t n) {
  // Whatever was fading is cut; rendering after a skip starts afresh from silence.
  envelope_ = 0.0;
  stage1_ = 0.0;
  stage2_ = 0.0;
  std::size_t left = n;
  while (left > 0) {
    const std::size_t chunk = chunkFrom(advance(), left);
    position_ += static_cast<std::int64_t>(chunk);
    left -= chunk;
  }
}

bool SquareVoice::idle() const {
  return (!playing_ || position_ >= toneEndSample_) && queue_.empty();
}

bool SquareVoice::quiet() const {
  return idle() && envelope_ <= 0.0 && stage1_ == 0.0 && stage2_ == 0.0;
}
