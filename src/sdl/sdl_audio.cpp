#include "sdl/sdl_audio.h"

#include <SDL.h>

#include <algorithm>

#include "sdl/library_messages.h"
#include "sdl/subsystem_lock.h"

SdlAudio::SdlAudio(std::chrono::milliseconds closeAfter, FirstOpen firstOpen)
    : closeAfter_(closeAfter), firstOpen_(std::move(firstOpen)) {
  voice_.emplace(queue_, kSampleRate);
  helper_ = std::thread([this] {
    openFirst();
    run();
    // SDL keeps per-thread data (its error text) for every thread that calls it; a thread it did
    // not start must let it go itself.
    SDL_TLSCleanup();
  });
}

SdlAudio::~SdlAudio() {
  {
    std::lock_guard lock(signal_);
    stopping_ = true;
  }
  wake_.notify_all();
  helper_.join();
  if (device_ != 0) closeDevice();
}

void SdlAudio::openFirst() {
  // The first tune follows at once, so the device is opened at the start and stays open for it.
  if (firstOpen_.before) firstOpen_.before();
  std::string whyNot;
  const bool opened = openDevice(&whyNot);
  {
    std::lock_guard lock(signal_);
    firstOpenTried_ = true;
    hasDevice_ = opened;
    noDeviceReason_ = whyNot;
    if (opened) {
      rate_ = voice_->sampleRate();
      state_ = State::kOpen;
    }
  }
  wake_.notify_all();
  if (!opened && firstOpen_.noDevice) firstOpen_.noDevice(whyNot);
}

void SdlAudio::waitForFirstOpen(std::unique_lock<std::mutex>& lock) {
  wake_.wait(lock, [this] { return firstOpenTried_; });
}

bool SdlAudio::hasDevice() {
  std::unique_lock lock(signal_);
  waitForFirstOpen(lock);
  return hasDevice_;
}

std::string SdlAudio::noDeviceReason() {
  std::unique_lock lock(signal_);
  waitForFirstOpen(lock);
  return noDeviceReason_;
}

int SdlAudio::sampleRate() {
  std::unique_lock lock(signal_);
  waitForFirstOpen(lock);
  return rate_;
}

bool SdlAudio::firstOpenTried() {
  std::lock_guard lock(signal_);
  return firstOpenTried_;
}

bool SdlAudio::openDevice(std::string* whyNot) {
  const auto fail = [whyNot] {
    if (whyNot) *whyNot = *SDL_GetError() != '\0' ? SDL_GetError() : "no audio device";
    return false;
  };
  // Beside the game's thread opening or closing the window.
  const std::lock_guard subsystems(sdlSubsystemLock());
  // Without a device the subsystem would keep a hot-plug thread waking ten times a second, so it
  // lives exactly as long as the device.
  silenceSoundLibrary();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail();
  SDL_AudioSpec want{};
  want.freq = voice_->sampleRate();
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &SdlAudio::fill;
  want.userdata = this;
  SDL_AudioSpec have{};
  // The voice renders at any rate, so take the device's own rather than have SDL convert.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    fail();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  // The device opens paused, so the voice is ready before the first callback can run.
  if (have.freq != voice_->sampleRate()) voice_.emplace(queue_, have.freq);
  quietSamples_.store(0, std::memory_order_relaxed);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void SdlAudio::closeDevice() {
  const std::lock_guard subsystems(sdlSubsystemLock());
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudio::pauseIfQuiet() {
  // Under the device's own lock no callback runs, so once paused the voice stays as it was seen.
  SDL_LockAudioDevice(device_);
  const bool quiet = voice_->quiet();
  if (quiet) SDL_PauseAudioDevice(device_, 1);
  SDL_UnlockAudioDevice(device_);
  return quiet;
}

void SdlAudio::queued() {
  {
    // Taken so that the wake-up cannot fall between the helper's look at the queue and its wait.
    std::lock_guard lock(signal_);
    if (state_ == State::kOpen) return;
  }
  wake_.notify_one();
}

void SdlAudio::hold(bool held) {
  {
    std::lock_guard lock(signal_);
    if (held_ == held) return;
    held_ = held;
  }
  wake_.notify_all();
}

void SdlAudio::waitWhileHeld(std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  SDL_PauseAudioDevice(device_, 1);
  lock.lock();
  wake_.wait(lock, [this] { return stopping_ || !held_; });
  if (stopping_) return;
  lock.unlock();
  SDL_PauseAudioDevice(device_, 0);
  lock.lock();
}

bool SdlAudio::deviceOpen() {
  std::unique_lock lock(signal_);
  waitForFirstOpen(lock);
  return state_ != State::kClosed;
}

void SdlAudio::fill(void* user, std::uint8_t* stream, int length) {
  auto& self = *static_cast<SdlAudio*>(user);
  SquareVoice& voice = *self.voice_;
  const auto samples = static_cast<std::size_t>(length) / sizeof(std::int16_t);
  const bool wasQuiet = voice.quiet();
  voice.render(reinterpret_cast<std::int16_t*>(stream), samples);
  const std::int64_t quiet = self.quietSamples_.load(std::memory_order_relaxed);
  self.quietSamples_.store(
      wasQuiet && voice.quiet() ? quiet + static_cast<std::int64_t>(samples) : 0,
      std::memory_order_relaxed);
}

void SdlAudio::run() {
  std::unique_lock lock(signal_);
  for (;;) {
    if (state_ == State::kOpen && held_) {
      waitWhileHeld(lock);
      if (stopping_) return;
      continue;
    }
    if (state_ == State::kOpen) {
      // The voice's rate is set before the device starts and only read while it runs.
      const std::int64_t needed = closeAfter_.count() * voice_->sampleRate() / 1000;
      const std::int64_t quiet = quietSamples_.load(std::memory_order_relaxed);
      if (quiet >= needed && queue_.empty()) {
        state_ = State::kClosing;  // from here queued() wakes the helper
        lock.unlock();
        const bool quietStill = pauseIfQuiet();
        // SDL lets the device drain for two buffers as it closes (some 30 ms); a tune queued
        // meanwhile waits that long, once.
        if (quietStill) closeDevice();
        lock.lock();
        state_ = quietStill ? State::kClosed : State::kOpen;  // else a tone came in the meantime
        continue;
      }
      // Back when the quiet spell under way would have lasted long enough; while a tune plays,
      // once every closeAfter.
      const std::int64_t left = quiet < needed ? needed - quiet : needed;
      const auto wait = std::chrono::milliseconds(left * 1000 / voice_->sampleRate() + 1);
      if (wake_.wait_for(lock, wait, [this] { return stopping_ || held_; }) && stopping_) return;
      continue;
    }
    // Closed, the voice is the helper's, and idle: a tone pushed after the close is in the queue.
    wake_.wait(lock, [this] { return stopping_ || (!held_ && !voice_->idle()); });
    if (stopping_) return;
    lock.unlock();
    const bool opened = hasDevice_ && openDevice();
    lock.lock();
    if (opened) {
      state_ = State::kOpen;
    } else {
      playSilently(lock);
      if (stopping_) return;
    }
  }
}

void SdlAudio::playSilently(std::unique_lock<std::mutex>& lock) {
  using Clock = std::chrono::steady_clock;
  // Each tone is taken as it starts and ends where the durations add up to, as in the voice.
  Clock::time_point end = Clock::now();
  Tone tone;
  while (queue_.tryPop(tone)) {
    end += std::chrono::microseconds(std::max<std::int64_t>(tone.durationMicros, 0) +
                                     std::max<std::int64_t>(tone.restMicros, 0));
    while (wake_.wait_until(lock, end, [this] { return stopping_ || held_; })) {
      if (stopping_) return;
      // Held, the tone's time left stands still with it.
      const Clock::duration left = std::max(end - Clock::now(), Clock::duration::zero());
      wake_.wait(lock, [this] { return stopping_ || !held_; });
      if (stopping_) return;
      end = Clock::now() + left;
    }
  }
}
