#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/control_flow.h"
#include "machine/device.h"
#include "machine/tone_queue.h"
#include "tapes/clock_coder.h"
#include "tapes/data_digests.h"
#include "tapes/frame_digester.h"
#include "tapes/tape_format.h"
#include "tapes/token_source.h"

namespace tapes {

// Answers the game from a tape. Frames, the text screen and the error stream go on to `shell`
// (the headless device, or the window); the clock, keys, modifiers and the score file come from
// the tape only, so a replay never reads or writes the player's scores.dat. The data files are
// read from the shell's data folder and checked against the tape's digests.
// Paced, the replay keeps the recorded pace on the shell's clock, plays the tunes on its voice,
// and leaves on Esc; otherwise it runs as fast as it can.
class ReplayDevice : public Device {
 public:
  struct Options {
    bool paced = false;
    // Whether to digest the frames shown (framesDigest()); a replay that only wants the runs
    // saves most of its time without. Without, the frames are still counted.
    bool digestFrames = true;
    bool keepFrameHashes = false;  // each frame's digest as well (with digestFrames)
    // The data files' digests, kept from the replays before (a verifier's); none: each file read
    // is digested.
    std::shared_ptr<DataDigests> dataDigests = nullptr;
  };

  // Answers from the tape's tokens.
  ReplayDevice(const Tape& tape, Device& shell, Options options);
  // Answers from `tokens` (a TokenStream over the tape's bytes): `tape` gives the header and the
  // end only.
  ReplayDevice(const Tape& tape, TokenSource& tokens, Device& shell, Options options);

  bool openGraphics() override;
  void closeGraphics() override;
  bool present(const Frame& frame, const Palette& palette) override;
  std::int64_t nextPresentMicros() const override;

  std::string takeKey() override;
  int shiftState() override;
  void clearShiftState() override;

  std::int64_t fineMicros() override;
  std::int64_t startOfDayMicros() const override { return tape_.header.startOfDayMicros; }
  void sleepUntil(std::int64_t fineDeadline) override;

  bool queueTone(const Tone& tone) override { return queue_.tryPush(tone); }
  std::size_t tonesWaiting() override { return queue_.size(); }

  void textClear() override { shell_.textClear(); }
  void textPrint(int row, std::string_view text) override { shell_.textPrint(row, text); }
  void textNote(std::string_view note) override { shell_.textNote(note); }
  void errorLine(std::string_view line) override { shell_.errorLine(line); }

  FileAnswer findDataFile(std::string_view name) override;
  FileAnswer readDataFile(std::string_view name) override;
  FileAnswer updateScoreFile(std::string_view name, const ScoreFileUpdate& update) override;

  // Answers given so far, and whether they are all the tape holds.
  std::uint64_t answersGiven() const { return answers_; }
  bool atEnd() const { return source_->peek() == nullptr; }
  // The token to come, or null past the last.
  const Token* nextToken() const { return source_->peek(); }
  // The recorded clock's last reading.
  std::int64_t lastReadingMicros() const { return clock_.last(); }

  // The frames shown: how many, a digest of them all in order, and each one's digest when kept.
  std::uint64_t framesShown() const { return frames_; }
  std::uint64_t framesDigest() const { return framesDigest_.value(); }
  const std::vector<std::uint64_t>& frameDigests() const { return frameDigests_; }

 protected:
  // Called as each answer is given (answersGiven() counts it already), for a replay that bounds
  // what a tape may make it do.
  virtual void answerGiven() {}

 private:
  const Token& take(Answer a, Answer b);
  const Token& takeClock();
  // The next answer, when `wanted` says it is what the game asked (`asked`, of the file `file`).
  const Token& next(bool wanted, Answer asked, std::string_view file = {});
  [[noreturn]] void diverge(std::string mismatch) const;
  // The next answer when it is the file operation `kind` on `name` (and, when given, with that
  // digest).
  const FileCall* nextFileCall(Answer kind, std::string_view name) const;
  std::shared_ptr<const FileCall> takeFile(Answer kind, std::string_view name,
                                           std::optional<std::uint64_t> digest = std::nullopt);
  void afterAnswer();
  void keepPace(std::int64_t recordedMicros);
  void watchForLeaving();

  const Tape& tape_;
  std::unique_ptr<TokenList> ownTokens_;  // when answering from the tape's tokens
  TokenSource* source_;
  Device& shell_;
  Options options_;
  std::uint64_t answers_ = 0;
  int lastShift_ = 0;
  ClockCoder clock_;
  ToneQueue queue_;

  std::uint64_t frames_ = 0;
  std::vector<std::uint64_t> frameDigests_;
  FramesDigest framesDigest_;

  // Paced: the shell's clock reading at which the recorded clock read 0, and a frame the window
  // refused as too soon, offered again later.
  std::optional<std::int64_t> shellStart_;
  std::optional<Frame> waitingFrame_;
  Palette waitingPalette_{};
};

// Why a replay stops at a divergence: "the tape ends at answer N: " and what the game asked for
// where the tape holds something else, naming the version the tape was recorded by when it is
// not this program's.
std::string divergedReason(const Tape& tape, const TapeDiverged& diverged);
// Why a replay whose program ended before the tape's answers were used up failed: `answers`
// were given, and `next` (if any) was to come.
std::string endedEarlyReason(const Tape& tape, std::uint64_t answers, const Token* next);

// How a replay ended: the program's status (0 where the recording was stopped from outside or
// the viewer left), or kReplayFailed with `failure` saying why (none where a tape cut off
// before its end was played as far as it goes), without a program's prefix: the program that
// prints it adds its own.
struct ReplayEnd {
  int status = 0;
  std::string failure;
};
// Runs `program` (the game on `device`) to the end of the replay.
ReplayEnd replayProgram(const Tape& tape, const ReplayDevice& device,
                        const std::function<int()>& program);

}  // namespace tapes
