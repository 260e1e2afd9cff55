#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/control_flow.h"
#include "machine/device.h"
#include "machine/tone_queue.h"
#include "tapes/clock_coder.h"
#include "tapes/tape_writer.h"

namespace tapes {

// Wraps any device and writes every answer it gives the game to a tape, in the order given.
//
// The tones waiting are the one thing the game reads that the device changes behind its back (the
// voice takes them on the audio thread), so the game's tones wait in a queue of the recorder's
// own: what the game appends is passed on to the inner device at the next call, and as the voice
// takes them there, as many leave the recorder's, at the end of a call, with a TonesPlayed answer.
class RecordingDevice : public Device {
 public:
  RecordingDevice(Device& inner, TapeWriter& writer);

  bool openGraphics() override;
  void closeGraphics() override;
  bool present(const Frame& frame, const Palette& palette) override;
  std::int64_t nextPresentMicros() const override;

  std::string takeKey() override;
  int shiftState() override;
  void clearShiftState() override;

  std::int64_t fineMicros() override;
  std::int64_t startOfDayMicros() const override { return inner_.startOfDayMicros(); }
  void sleepUntil(std::int64_t fineDeadline) override;

  bool queueTone(const Tone& tone) override { return queue_.tryPush(tone); }
  std::size_t tonesWaiting() override { return queue_.size(); }
  void tonesQueued() override;

  void textClear() override;
  void textPrint(int row, std::string_view text) override;
  void errorLine(std::string_view line) override;
  void textNote(std::string_view note) override;

  FileAnswer findDataFile(std::string_view name) override;
  FileAnswer readDataFile(std::string_view name) override;
  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) override;

  // The header of a tape of this device's run, with the seed the run was given (if any).
  static TapeHeader headerFor(const Device& device, std::optional<std::uint64_t> seed);

 private:
  void passOnTones();
  // Runs the inner device's call; a closed window goes on the tape (the tape written out) before
  // it unwinds on to the game.
  template <typename Call>
  auto notingClose(const Call& call) {
    try {
      return call();
    } catch (const WindowClosed&) {
      answered(Answer::Closed);
      writer_.flush();
      throw;
    }
  }
  void answered(Answer kind, std::uint64_t value = 0) const;
  void answered(const Token& token) const;
  FileAnswer answeredFile(Answer kind, std::string_view asked, FileAnswer answer,
                          FileCall call = {});

  Device& inner_;
  TapeWriter& writer_;
  mutable ToneQueue queue_;
  mutable std::size_t passedOn_ = 0;  // entries of queue_ also in the real queue, or taken from it
  int lastShift_ = 0;
  ClockCoder clock_;
};

}  // namespace tapes
