#include "platform/sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>

SdlAudio::SdlAudio() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    audioStarted_ = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kBufferSamples;
    want.callback = &SdlAudio::fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The voice renders at any rate, so take the device's own rather than have SDL convert.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ != 0) {
      rate_ = have.freq;
    } else {
      // Without a device the subsystem would keep a hot-plug thread waking ten times a second.
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      audioStarted_ = false;
    }
  }
  // The device opens paused: the voice exists before the first callback can run.
  voice_.emplace(queue_, rate_);
  if (device_ != 0) {
    helper_ = std::thread([this] { pauseWhenQuiet(); });
  } else {
    helper_ = std::thread([this] { playSilently(); });
  }
}

SdlAudio::~SdlAudio() {
  {
    std::lock_guard lock(signal_);
    stopping_ = true;
  }
  wake_.notify_all();
  helper_.join();
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::queued() {
  if (device_ == 0) {
    // Taking the lock orders this wake-up after the silent player's look at the queue.
    { std::lock_guard lock(signal_); }
    wake_.notify_one();
    return;
  }
  std::lock_guard lock(control_);
  if (paused_) {
    SDL_PauseAudioDevice(device_, 0);
    paused_ = false;
  }
}

bool SdlAudio::running() {
  std::lock_guard lock(control_);
  return device_ != 0 && !paused_;
}

void SdlAudio::fill(void* user, std::uint8_t* stream, int length) {
  auto& self = *static_cast<SdlAudio*>(user);
  self.voice_->render(reinterpret_cast<std::int16_t*>(stream),
                      static_cast<std::size_t>(length) / sizeof(std::int16_t));
  if (!self.voice_->quiet()) {
    self.callbackSignalled_ = false;
    return;
  }
  if (self.callbackSignalled_) return;
  self.callbackSignalled_ = true;
  {
    std::lock_guard lock(self.signal_);
    self.quietSignalled_ = true;
  }
  self.wake_.notify_one();
}

void SdlAudio::pauseWhenQuiet() {
  for (;;) {
    {
      std::unique_lock lock(signal_);
      wake_.wait(lock, [this] { return stopping_ || quietSignalled_; });
      if (stopping_) return;
      quietSignalled_ = false;
    }
    // A tune queued meanwhile either shows in the queue here or resumes the device after this.
    std::lock_guard lock(control_);
    if (paused_) continue;
    SDL_LockAudioDevice(device_);
    const bool quiet = voice_->quiet() && queue_.empty();
    if (quiet) callbackSignalled_ = false;  // the next quiet spell signals again
    SDL_UnlockAudioDevice(device_);
    if (quiet) {
      SDL_PauseAudioDevice(device_, 1);
      paused_ = true;
    }
  }
}

void SdlAudio::playSilently() {
  using Clock = std::chrono::steady_clock;
  std::unique_lock lock(signal_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    // Each tone is taken as it starts and ends where the durations add up to, as in the voice.
    Clock::time_point end = Clock::now();
    Tone tone;
    while (queue_.tryPop(tone)) {
      end += std::chrono::microseconds(std::max<std::int64_t>(tone.durationMicros, 0) +
                                       std::max<std::int64_t>(tone.restMicros, 0));
      if (wake_.wait_until(lock, end, [this] { return stopping_; })) return;
    }
  }
}
