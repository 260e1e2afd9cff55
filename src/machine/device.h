#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "machine/file_answer.h"
#include "machine/frame.h"

class ToneQueue;

// From the score file's bytes as they are now, the bytes to write over its start.
using ScoreFileUpdate = std::function<std::string(std::string_view now)>;

// What the machine does for the game, and nothing more. The SDL2 device and the headless device
// implement it; every source of nondeterminism (keys, modifiers, clock, seed, files) enters here.
class Device {
 public:
  virtual ~Device() = default;

  // Video. openGraphics is false when no 320x200 screen can be shown at all.
  virtual bool openGraphics() = 0;
  // Why the last openGraphics failed, in the platform's words ("" when it does not say).
  virtual std::string graphicsError() const { return {}; }
  virtual void closeGraphics() = 0;
  // Offers the frame; false when it is too soon after the last one (the caller offers it again).
  virtual bool present(const Frame& frame, const Palette& palette) = 0;
  // Fine-clock time from which present() will take a frame again.
  virtual std::int64_t nextPresentMicros() const { return 0; }

  // Keyboard. takeKey pumps pending events and returns the oldest buffered key ("" when none):
  // one character, or NUL and the scan code. shiftState is the PC's flag byte (bits 0-3).
  virtual std::string takeKey() = 0;
  virtual int shiftState() = 0;
  // Every modifier held now reads as released until it is released and pressed again.
  virtual void clearShiftState() = 0;

  // Time. fineMicros is monotonic from the device's start; startOfDayMicros is the time of day,
  // in microseconds since midnight, at which fineMicros read 0.
  virtual std::int64_t fineMicros() = 0;
  virtual std::int64_t startOfDayMicros() const = 0;
  // Blocks until the fine clock reaches the deadline, or earlier when input arrives.
  virtual void sleepUntil(std::int64_t fineDeadline) = 0;
  // The fine clock read with no effect on the run (a virtual clock does not step for it), for a
  // recorder's notes; none where the device cannot tell.
  virtual std::optional<std::int64_t> peekFineMicros() const { return std::nullopt; }

  // A seed that replaces the one the game derives from the clock (the headless runner's --seed).
  virtual std::optional<std::uint64_t> seedOverride() const { return std::nullopt; }

  // Sound: the voice plays what the game appends here; tonesQueued wakes a paused voice.
  virtual ToneQueue& tones() = 0;
  virtual void tonesQueued() {}

  // The 80x25 text screen (rows 1..25) and the error stream.
  virtual void textClear() = 0;
  virtual void textPrint(int row, std::string_view text) = 0;
  virtual void errorLine(std::string_view line) = 0;

  // Files: the data files and the score file, each a plain name (no folder part), in the folder
  // the device keeps it in. A name reaches the entry equal to it ignoring ASCII case, the first in
  // byte order when several are ("FONT.DAT" before "font.dat"), so every caller reaches the same
  // one. Only a regular file (or a link to one) is read; anything else is refused, never waited
  // on. Each operation is one call with a plain answer.
  // Whether the data file can be read; no bytes.
  virtual FileAnswer findDataFile(std::string_view name) = 0;
  // The whole data file.
  virtual FileAnswer readDataFile(std::string_view name) = 0;
  // Reads the score file and writes update(the bytes it holds now) over its start, in one step
  // that no other copy of the game on this machine comes between, so that two copies sharing one
  // table never lose each other's rows. A missing file reads as no bytes (and is created); a read
  // that fails writes nothing and does not call update. The file keeps whatever it held past the
  // bytes written, and is the whole old file or the whole new one, even after a power loss,
  // wherever the folder lets a new file be made beside it (else the bytes are written in place).
  // A link in its place stays a link: its target is written.
  virtual FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) = 0;
};
