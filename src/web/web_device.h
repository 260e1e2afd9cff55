#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/posix_files.h"
#include "machine/device.h"
#include "machine/key_buffer.h"
#include "machine/square_voice.h"
#include "machine/tone_queue.h"
#include "web/web_keys.h"

// The game's machine in a web page (built with emscripten). The program's loop blocks as it does
// everywhere; every wait hands the page back to the browser (Asyncify) until the deadline or the
// next key, so a page waiting in the menu costs next to nothing. The canvas shows the 320x200
// screen at 4:3, the page's text block the 80x25 text screen; keys come from the page's key
// events, the fine clock from performance.now(), the sound from the same voice as on the desktop,
// rendered for WebAudio. The data files live in the page's memory (fetched beside the page), the
// score file in the browser's storage (IndexedDB), read and written there by every update.
//
// The page opens with "Press a key or click to start": until then the program stands at its first
// wait with its clock stopped, so its start-up tunes are heard once the browser allows sound.
// The clock stands still in the same way while the page is away (hidden, or asking whether to
// leave): the program waits at its next call until the page is back, and goes on from the same
// moment, as if no time had passed.
class WebDevice : public PosixFileDevice {
 public:
  static constexpr std::int64_t kFrameMicros = 1000000 / 60;

  WebDevice();
  ~WebDevice() override;
  WebDevice(const WebDevice&) = delete;
  WebDevice& operator=(const WebDevice&) = delete;

  bool openGraphics() override;
  void closeGraphics() override;
  bool present(const Frame& frame, const Palette& palette) override;
  std::int64_t nextPresentMicros() const override { return nextPresent_; }

  std::string takeKey() override;
  int shiftState() override;
  void clearShiftState() override;

  std::int64_t fineMicros() override;
  std::optional<std::int64_t> peekFineMicros() const override { return clockReading(); }
  std::int64_t startOfDayMicros() const override { return startOfDayMicros_; }
  void sleepUntil(std::int64_t fineDeadline) override;

  bool queueTone(const Tone& tone) override;
  std::size_t tonesWaiting() override { return tones_.size(); }
  // The voice's queue itself, for tests.
  ToneQueue& tones() { return tones_; }
  void tonesQueued() override;

  void textClear() override;
  void textPrint(int row, std::string_view text) override;
  void errorLine(std::string_view line) override;
  // The page puts the error line itself under the text it kept, so the note adds nothing there.
  void textNote(std::string_view) override {}

  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) override;

  // The page's side: a key event (webcontract's kKey flags), answered with its kAnswer bits; the
  // page losing the keyboard; WebAudio asking for the next samples.
  int onKey(bool down, std::string_view code, std::string_view key, int flags);
  void onBlur();
  // The page's webcontract kAway bits: any one set stops the clock.
  void onAway(int reasons);
  // Renders n samples (at most webcontract::kAudioChunkMax) and returns them; quiet() says
  // whether more than silence is to come.
  const float* renderAudio(int n);
  bool audioQuiet() const;

  // The one device of the page (the page's callbacks reach it here).
  static WebDevice* current() { return current_; }

 private:
  std::int64_t clockReading() const;
  void holdUntilStarted();
  void holdWhileAway();
  // A game is played from its first look at the modifiers (only play reads them) to the next wait
  // for a key; the page asks before it is left during one.
  void notePlaying(bool playing);
  // Lets the browser run (its events, its drawing) when the program has not waited for a while.
  void yieldIfDue();
  void waitMillis(double millis);
  // Without live sound the voice keeps the queue's pace unheard, so tunes take their time; it
  // goes live at the first quiet moment once the page's sound runs.
  void keepSilentPace();
  void showText();

  static WebDevice* current_;

  bool started_ = false;
  std::int64_t stoppedMicros_ = 0;  // how long the clock stood still, all told
  bool away_ = false;
  std::int64_t awayFrom_ = 0;  // the page's clock when it went away
  bool playing_ = false;
  std::int64_t startOfDayMicros_ = 0;
  std::int64_t lastYield_ = 0;

  bool graphics_ = false;
  std::int64_t nextPresent_ = 0;
  Palette palette_{};
  bool paletteKnown_ = false;
  std::array<std::uint32_t, 256> colours_{};
  std::vector<std::uint32_t> pixels_;

  KeyBuffer keys_;
  WebModifierKeys modifiers_;
  bool input_ = false;  // a key or modifier changed since the program last looked

  std::array<std::string, 25> text_;
  std::array<std::string, 25> lastText_;  // what the screen held before it was last cleared
  bool textChanged_ = false;

  ToneQueue tones_;
  std::optional<SquareVoice> voice_;
  bool audioLive_ = false;
  std::int64_t silentFrom_ = 0;
  std::vector<std::int16_t> samples_;
  std::vector<float> floats_;
};
