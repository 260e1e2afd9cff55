#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "machine/square_voice.h"
#include "machine/tone_queue.h"

// The speaker on a desktop: an SDL audio device whose callback renders the square voice from the
// tune queue. An open device keeps SDL's audio thread cycling about 90 times a second even when it
// plays silence, so the device is open only while there is something to play: once nothing has
// sounded for closeAfter, the helper thread closes it and lets the audio subsystem go (with it
// any thread of its own that watches for new devices), and queued() has it opened again for the
// next tune. Without any audio device a silent player takes the queue at the same pace, so the
// game's timing does not change. The first open is the helper's too: finding no device can take
// SDL some 100 ms (its hot-plug thread is joined as the subsystem goes), and the first frame
// should not wait for it; the tones queued meanwhile wait in the queue.
//
// The callback shares no lock with the game: it takes tones from the queue, which neither side
// waits on, and leaves how long it has been quiet in an atomic counter. Only the helper calls
// SDL's audio functions (the destructor too, once the helper has ended), and it never holds its
// lock while it does. The device's open and close hold SDL's subsystem lock
// (sdl/subsystem_lock.h), as the window's do on the game's thread.
class SdlAudio {
 public:
  static constexpr int kSampleRate = 44100;
  // Samples per callback: about 11.6 ms at 44.1 kHz, so a tune starts within a few ms.
  static constexpr int kBufferSamples = 512;
  // How long the device stays open after the last sound: longer than the pauses inside the
  // game's tunes and between a landing and the next, short enough that an idle game sleeps.
  static constexpr std::chrono::milliseconds kCloseAfter{1000};

  // What the helper tells of its first open, from its own thread.
  struct FirstOpen {
    std::function<void()> before;                             // for tests: holds it back
    std::function<void(const std::string& whyNot)> noDevice;  // none could be opened
  };

  explicit SdlAudio(std::chrono::milliseconds closeAfter = kCloseAfter, FirstOpen firstOpen = {});
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  ToneQueue& queue() { return queue_; }
  // Call after appending to the queue; opens the device again when it was closed.
  void queued();
  // Holds the tune where it is (the device, or the silent player, stops taking tones) until
  // released; the tones queued meanwhile wait.
  void hold(bool held);

  // For tests and diagnostics, each once the first open has been tried (they wait for it).
  // hasDevice: an audio device could be opened at the start (otherwise the silent player
  // serves); sampleRate: the rate it was opened at.
  bool hasDevice();
  // Why there is none: SDL's words.
  std::string noDeviceReason();
  int sampleRate();
  // Whether the first open has been tried; does not wait.
  bool firstOpenTried();
  // The device is open now, or still closing.
  bool deviceOpen();

 private:
  static void fill(void* self, std::uint8_t* stream, int length);
  // Starts the subsystem and the device, unpaused; false when it cannot, with SDL's reason.
  bool openDevice(std::string* whyNot = nullptr);
  bool pauseIfQuiet();  // pauses the device when the voice is quiet; false when it is not
  void closeDevice();
  void run();        // the helper thread
  void openFirst();  // the helper's first open, before run()
  void waitForFirstOpen(std::unique_lock<std::mutex>& lock);
  void playSilently(std::unique_lock<std::mutex>& lock);
  // While held, keeps the open device paused; back when released or stopping.
  void waitWhileHeld(std::unique_lock<std::mutex>& lock);

  ToneQueue queue_;
  // The callback's while the device is open, the helper's while it is closed: SDL starts and
  // joins its audio thread in the open and the close, which orders the two.
  std::optional<SquareVoice> voice_;
  std::uint32_t device_ = 0;
  std::chrono::milliseconds closeAfter_;
  FirstOpen firstOpen_;
  // Samples the callback has played in a row with nothing to play; written by the callback only.
  std::atomic<std::int64_t> quietSamples_{0};

  // Between the game (queued()), the helper and the tests.
  std::mutex signal_;
  std::condition_variable wake_;
  enum class State { kOpen, kClosing, kClosed };
  State state_ = State::kClosed;
  bool stopping_ = false;
  bool held_ = false;
  // Set by the helper once, as the first open has been tried.
  bool firstOpenTried_ = false;
  bool hasDevice_ = false;
  std::string noDeviceReason_;
  int rate_ = kSampleRate;

  std::thread helper_;
};
