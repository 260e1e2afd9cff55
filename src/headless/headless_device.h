#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/posix_files.h"
#include "headless/data_file_cache.h"
#include "machine/device.h"
#include "machine/key_buffer.h"
#include "machine/square_voice.h"
#include "machine/tone_queue.h"

// A machine with no window, no speaker and no keyboard: a frame buffer, a virtual clock that
// moves only through the device (each poll by a fixed small step, a sleep straight to its
// deadline), keys and modifiers from a script, and an 80x25 text screen. The same script gives
// the same run, bit for bit.
class HeadlessDevice : public PosixFileDevice {
 public:
  static constexpr std::int64_t kPollStepMicros = 20;
  static constexpr int kSampleRate = 44100;

  struct Options {
    std::int64_t startOfDayMicros = 12LL * 3600 * 1000000;  // 12:00:00
    bool graphicsAvailable = true;
    // Past this virtual time the run stops with ScriptEnded (a test that would wait forever).
    std::optional<std::int64_t> stopAtMicros;
    // A display refresh to pace the frames by, as a window does (0: every frame offered is taken).
    std::int64_t refreshMicros = 0;
    // Where the data files and the score file are kept (both the working directory unless set).
    FilePlaces files;
    // Where the data files' answers are kept between devices (a verifier's, replaying tape after
    // tape); none: every read goes to the folder.
    std::shared_ptr<DataFileCache> dataCache = nullptr;
  };

  HeadlessDevice();
  explicit HeadlessDevice(Options options);

  // Device.
  bool openGraphics() override;
  void closeGraphics() override;
  bool present(const Frame& frame, const Palette& palette) override;
  std::int64_t nextPresentMicros() const override { return nextPresent_; }
  std::string takeKey() override;
  int shiftState() override;
  void clearShiftState() override;
  std::int64_t fineMicros() override;
  std::int64_t startOfDayMicros() const override { return options_.startOfDayMicros; }
  void sleepUntil(std::int64_t fineDeadline) override;
  std::optional<std::int64_t> peekFineMicros() const override { return now_; }
  bool queueTone(const Tone& tone) override { return tones_.tryPush(tone); }
  std::size_t tonesWaiting() override { return tones_.size(); }
  // The voice's queue itself, for tests.
  ToneQueue& tones() { return tones_; }
  void textClear() override;
  void textPrint(int row, std::string_view text) override;
  void errorLine(std::string_view line) override;
  void textNote(std::string_view note) override;
  FileAnswer readDataFile(std::string_view name) override;

  // The script's side.
  bool pushKey(std::string key);  // false when the type-ahead buffer was full
  void hold(int shiftBit);
  void release(int shiftBit);
  // Calls `hook` as soon as the virtual clock reaches `at`; the hook may set the next wake-up.
  void setWakeup(std::int64_t at, std::function<void()> hook);
  void setWakeupTime(std::int64_t at) { wakeAt_ = at; }
  // The player closes the window (or the terminal sends SIGINT, SIGTERM or SIGHUP): the next key
  // poll or sleep throws WindowClosed, as on the window device.
  void requestClose() { closeRequested_ = true; }
  void clearWakeup() { wakeAt_.reset(); }
  std::int64_t now() const { return now_; }

  bool graphicsOpen() const { return graphicsOpen_; }
  // Every frame the device took, as it took it.
  void onPresent(std::function<void(const Frame&, const Palette&)> watcher) {
    presentWatcher_ = std::move(watcher);
  }
  const std::array<std::string, 25>& textScreen() const { return text_; }
  const std::vector<std::string>& errorLines() const { return errors_; }
  // Apart from the rows, so a run's text output holds only what the game printed.
  const std::string& textNote() const { return note_; }

  // Everything the voice played, at kSampleRate, while capturing is on.
  void captureAudio(bool on) { capturing_ = on; }
  const std::vector<std::int16_t>& audioSamples() const { return samples_; }

 private:
  void advanceTo(std::int64_t t);
  void runAudioTo(std::int64_t t);
  void throwIfClosed();

  Options options_;
  std::int64_t now_ = 0;
  KeyBuffer keys_;
  int held_ = 0;
  int masked_ = 0;
  bool graphicsOpen_ = false;
  bool closeRequested_ = false;
  std::int64_t nextPresent_ = 0;
  std::function<void(const Frame&, const Palette&)> presentWatcher_;
  std::array<std::string, 25> text_;
  std::string note_;
  std::vector<std::string> errors_;
  std::optional<std::int64_t> wakeAt_;
  std::function<void()> hook_;
  bool inHook_ = false;
  ToneQueue tones_;
  SquareVoice voice_{tones_, kSampleRate};
  std::int64_t samplesDone_ = 0;
  bool capturing_ = false;
  std::vector<std::int16_t> samples_;
};
