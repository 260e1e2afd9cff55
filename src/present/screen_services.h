#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"
#include "platform/frame.h"
#include "present/draw_pen.h"
#include "present/image.h"
#include "present/sound/music_player.h"

// A failing screen service: a value out of range, an image off the screen, a file error.
class ScreenError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The game's only way to its machine: the 320x200 frame buffer and palette (drawn here in
// software, pixel-exact on every device), picture files, keyboard, clock, random source, speaker
// and text screen. Every operation that polls, waits or sleeps also shows the frame when it has
// changed.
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

  // Drawing; rectangles by two corners, both included. Off-screen parts are cut away.
  void fillBox(int x1, int y1, int x2, int y2, int colour);
  void drawBox(int x1, int y1, int x2, int y2, int colour);
  void drawLine(int x1, int y1, int x2, int y2, int colour);
  void floodFill(int x, int y, int paint, int border);
  void setPixel(int x, int y, int colour);  // off screen: nothing
  int readPixel(int x, int y) const;        // -1 off screen
  Image captureImage(int x1, int y1, int x2, int y2) const;
  void putImage(int x, int y, const Image& image);

  // Palette. colourValue = red + 256*green + 65536*blue, levels 0..63; -1 changes nothing.
  void setPaletteEntry(int index, long colourValue);
  void restoreDefaultPalette();

  // A picture file (7-byte header, then the frame buffer) replaces the frame.
  void loadPicture(std::string_view fileName);

  // Files, through the device. A data file that cannot be read throws DataFileError
  // "NAME: reason", NAME as asked; the score file's answers are left to the caller to word.
  void checkDataFile(std::string_view name);
  std::string readDataFile(std::string_view name);
  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) {
    return device_.updateScoreFile(name, update);
  }

  void runDrawString(std::string_view commands);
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
  // Lets the machine run a little while the caller waits on something else (a full tune queue).
  void idleBriefly();

  float randomUnit();
  void seedRandom(float seed);

  // For the devices, the runner and tests.
  const Frame& frame() const { return frame_; }
  Frame& frameForTest() { return frame_; }
  const Palette& palette() const { return palette_; }
  DrawPen& pen() { return pen_; }
  MusicPlayer& music() { return music_; }
  Device& device() { return device_; }

 private:
  void touch() { dirty_ = true; }
  void presentIfChanged();
  // When to wake for `deadline`: sooner while a frame waits for the device to take it.
  std::int64_t wakeFor(std::int64_t deadline) const;
  void sleepDevice(std::int64_t deadline);
  std::int64_t ticksNow();

  Device& device_;
  Frame frame_{};
  Palette palette_{};
  // The flood fill's work space, kept between fills: a pixel is done when its mark is fillMark_.
  std::vector<std::uint8_t> fillMask_;
  std::uint8_t fillMark_ = 0;
  std::vector<int> fillSeeds_;
  Frame shownFrame_{};  // what the device last showed
  Palette shownPalette_{};
  bool shownValid_ = false;
  bool graphics_ = false;
  bool dirty_ = true;
  int textRow_ = 1;
  DrawPen pen_;
  MusicPlayer music_;
  std::optional<std::uint64_t> seedOverride_;
  std::uint64_t randomState_ = 0x853c49e6748fea9bULL;
};
