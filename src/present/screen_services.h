#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/device.h"
#include "machine/frame.h"
#include "present/draw_macro.h"
#include "present/frame_canvas.h"
#include "present/image.h"
#include "present/random_source.h"
#include "present/screen_error.h"
#include "present/sound/music_player.h"

// The game's only way to its machine: a facade over the frame with its drawing (FrameCanvas),
// pictures, the drawing macros, music, the random source, the PC timer, and the device's keyboard,
// clock, text screen and files. Every operation that polls, waits or sleeps also shows the frame
// when it has changed. An operation that reaches the device may throw what its facet says
// (machine/device.h): WindowClosed from the ones that poll the keyboard or wait.
class ScreenServices {
 public:
  // A seed given replaces the one seedRandom is asked for (the runner's --seed, a tape's).
  explicit ScreenServices(Device& device, std::optional<std::uint64_t> seed = std::nullopt);

  // Modes and the text screen.
  void setGraphicsMode();  // throws ScreenError when no screen can be shown
  void setTextMode();
  void clearText();
  void locateRow(int row);
  void printLine(std::string_view text);
  void reportError(std::string_view line);  // one line on the error stream
  // Why the text screen shows what it does, kept apart from its rows (TextOutput::textNote).
  void noteText(std::string_view note);

  // Drawing; rectangles by two corners, both included. Off-screen parts are cut away.
  void fillBox(int x1, int y1, int x2, int y2, int colour) {
    canvas_.fillBox(x1, y1, x2, y2, colour);
  }
  void drawBox(int x1, int y1, int x2, int y2, int colour) {
    canvas_.drawBox(x1, y1, x2, y2, colour);
  }
  void drawLine(int x1, int y1, int x2, int y2, int colour) {
    canvas_.drawLine(x1, y1, x2, y2, colour);
  }
  void floodFill(int x, int y, int paint, int border) { canvas_.floodFill(x, y, paint, border); }
  void setPixel(int x, int y, int colour) {
    canvas_.setPixel(x, y, colour);
  }                                                                      // off screen: nothing
  int readPixel(int x, int y) const { return canvas_.readPixel(x, y); }  // -1 off screen
  Image captureImage(int x1, int y1, int x2, int y2) const {
    return canvas_.captureImage(x1, y1, x2, y2);
  }
  void putImage(int x, int y, const Image& image) { canvas_.putImage(x, y, image); }

  // Palette. colourValue = red + 256*green + 65536*blue, levels 0..63; -1 changes nothing.
  void setPaletteEntry(int index, long colourValue) { canvas_.setPaletteEntry(index, colourValue); }
  void restoreDefaultPalette() { canvas_.restoreDefaultPalette(); }

  // A picture file (7-byte header, then the frame buffer) replaces the frame.
  void loadPicture(std::string_view fileName);

  // Files, through the device. A data file that cannot be read throws DataFileError
  // "NAME: reason", NAME as asked; the score file's answers are left to the caller to word.
  void checkDataFile(std::string_view name);
  std::string readDataFile(std::string_view name);
  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) {
    return device_.updateScoreFile(name, update);
  }

  void runDrawString(std::string_view commands) { macro_.run(canvas_, commands); }
  void playTune(std::string_view tune);

  // Keyboard. A key is "" (none), one character, or NUL and a scan code. pollKey never waits.
  std::string pollKey();
  // Sleeps until a key comes (and takes it) or the fine clock reaches the deadline (""), showing
  // the frame meanwhile. No frame is offered once the key is there, so the next one the window
  // gets is the one the caller draws for it.
  std::string waitKeyUntil(std::int64_t deadline);
  void flushKeys();
  std::string waitKey();
  int readShiftState();
  void clearShiftState();

  // Clock: seconds since midnight in steps of one PC timer tick, with hundredths.
  float readClock();
  void waitFor(float seconds);
  // The fine monotonic clock, for the pace of the play loop.
  std::int64_t fineMicros();
  void sleepUntilFine(std::int64_t deadline);

  float randomUnit() { return random_.unit(); }
  void seedRandom(float seed) { random_.seed(seed); }
  void randomGameStarts() { random_.gameStarts(); }
  bool randomIsAtSeed(std::uint64_t seed) const { return random_.isAtSeed(seed); }

  // What the frame holds now, for the runner and tests.
  const Frame& frame() const { return canvas_.frame(); }
  const Palette& palette() const { return canvas_.palette(); }

 private:
  // Tests reach the parts through it (tests/support/screen_probe.h).
  friend struct ScreenProbe;

  void presentIfChanged();
  // When to wake for `deadline`: sooner while a frame waits for the device to take it.
  std::int64_t wakeFor(std::int64_t deadline) const;
  void sleepDevice(std::int64_t deadline);
  std::int64_t ticksNow();

  Device& device_;
  FrameCanvas canvas_;
  Frame shownFrame_{};  // what the device last showed
  Palette shownPalette_{};
  bool shownValid_ = false;
  bool graphics_ = false;
  int textRow_ = 1;
  DrawMacro macro_;
  RandomSource random_;
  MusicPlayer music_;
};
