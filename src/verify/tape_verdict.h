#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/file_places.h"
#include "headless/data_file_cache.h"
#include "tapes/data_digests.h"
#include "tapes/tape_format.h"

namespace verify {

// One game on a tape that ended in a name entry: what a board lists. Every field comes from the
// replay, none from what the tape claims.
struct Run {
  std::string name;  // as typed in the entry ("NO NAME" when the entry was left empty)
  int score = 0;
  int level = 0;                         // the level when the game ended
  int rows = 0;                          // rows cleared in the whole game
  std::uint64_t gameMicros = 0;          // game time from the game's start to its end
  std::uint64_t seed = 0;                // the tape's seed
  std::optional<std::string> dailyDate;  // "YYYY-MM-DD" when the seed is that day's seed
  // The game's identity: a digest of its seed, its settings and its steps from its start until
  // it was over (its banner), before the name entry: each shape's landing, never the clock (see
  // PlayedKey). So the same play recorded again, at another time, with another name typed or
  // another key at "press any key", is the same game. A session's tape sent after each of its
  // games holds the first game again; the board lists a game once by this key, whatever tape
  // brought it (and under the name that tape typed).
  std::string key;
};

// What a replay is allowed to spend on one tape, so that a hostile tape cannot hold a worker.
struct Limits {
  std::uint64_t maxGameMicros = std::uint64_t{4} * 3600 * 1000000;  // four hours of game time
  std::uint64_t maxAnswers = std::uint64_t{200} * 1000 * 1000;      // counted before it is read
  // What a chunk of its answers may take as the replay streams them (see tapes::TapeStream).
  std::uint64_t maxTapeMemory = tapes::kMaxTapeMemory;
  // Answers for each minute of the tape's clock, and one minute more. The densest game measured
  // asks some 23 000 a minute (shapes falling at full speed: a pass each 1/60 s, a few answers
  // each), and a player's keys add a few hundred more; no game comes near this.
  std::uint64_t maxAnswersPerMinute = 600000;
};

struct Verdict {
  bool accepted = false;  // the replay ran the whole tape and found at least one run
  std::string message;    // when refused: why, as plain words (no program's prefix), else ""
  std::vector<Run> runs;  // in the order they were played
  std::string digest;     // SHA-256 of the tape's bytes, 64 lowercase hex digits
  std::string version;    // the program version the tape names
};

// Replays `tape` headless against the data files at `places` and this program's version and
// collects the runs it reaches. Never throws for any input bytes.
Verdict verifyTape(std::string_view tape, const FilePlaces& places, const Limits& limits = {});

// verifyTape for tape after tape against the same data files, as a board's workers verify them:
// what every replay would otherwise read from the folder and digest again (the data files' bytes,
// and their digests) is kept between the replays. The game still asks for every file, each read
// is checked against the folder (see DataFileCache) and against the tape's digest; the verdicts
// are verifyTape's. Safe to share between threads.
class TapeVerifier {
 public:
  explicit TapeVerifier(FilePlaces places, Limits limits = {});

  Verdict verify(std::string_view tape) const;
  // For a caller that has taken the tape's digest already (the board, which looks a tape up by it
  // before playing it): the verdict's digest is left empty, so SHA-256 is not taken twice.
  Verdict verifyOfKnownDigest(std::string_view tape) const;

 private:
  FilePlaces places_;
  Limits limits_;
  std::shared_ptr<DataFileCache> dataFiles_;
  std::shared_ptr<tapes::DataDigests> dataDigests_;
};

}  // namespace verify
