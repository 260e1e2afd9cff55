#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/square_voice.h"
#include "platform/tone_queue.h"

// The speaker on a desktop: an SDL audio device whose callback renders the square voice from the
// tune queue. The device runs only while there is something to play; queued() wakes it, and it is
// paused again once the voice has fallen quiet, so a silent game costs nothing. Without any audio
// device a silent player takes the queue at the same pace, so the game's timing does not change.
class SdlAudio {
 public:
  static constexpr int kSampleRate = 44100;
  // Samples per callback: about 11.6 ms at 44.1 kHz, so a tune starts within a few ms.
  static constexpr int kBufferSamples = 512;

  SdlAudio();
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  ToneQueue& queue() { return queue_; }
  // Call after appending to the queue.
  void queued();

  // For tests and diagnostics.
  bool hasDevice() const { return device_ != 0; }
  int sampleRate() const { return rate_; }
  bool running();

 private:
  static void fill(void* self, std::uint8_t* stream, int length);
  void pauseWhenQuiet();  // the helper thread with a device
  void playSilently();    // the helper thread without one

  ToneQueue queue_;
  std::optional<SquareVoice> voice_;
  std::uint32_t device_ = 0;
  bool audioStarted_ = false;
  int rate_ = kSampleRate;

  // Between the main thread and the helper: whether the device is paused.
  std::mutex control_;
  bool paused_ = true;

  // Between the callback (or queued()) and the helper; never held while calling SDL.
  std::mutex signal_;
  std::condition_variable wake_;
  bool quietSignalled_ = false;
  bool stopping_ = false;
  bool callbackSignalled_ = false;  // touched only by the callback

  std::thread helper_;
};
