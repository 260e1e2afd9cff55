#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tapes/tape_format.h"

namespace tapes {

// Writes a tape as the run goes: the header at once, then the answers in chunks, each flushed to
// the file as it is written, so the tape on disk is whole up to the last chunk whatever ends the
// program. A failure to write is kept (see error()) and ends the recording, never the game.
class TapeWriter {
 public:
  // Throws std::runtime_error when the file cannot be made.
  TapeWriter(const std::filesystem::path& file, const TapeHeader& header);
  ~TapeWriter();
  TapeWriter(const TapeWriter&) = delete;
  TapeWriter& operator=(const TapeWriter&) = delete;

  void put(const Token& token);
  // Writes the answers held so far as a chunk, when there are any.
  void flush();
  // Flushes when the last chunk is old enough, or the caller is about to wait a long time.
  void flushIfDue(std::int64_t nowMicros, std::int64_t sleepUntilMicros);
  // The last chunks: the answers held and how the run ended. Nothing is written after.
  void finish(const TapeEnd& end);

  // Writes the tape as it stands, with an end that says it was stopped there, to `copy`; the
  // recording goes on. False when it cannot.
  bool copySoFar(const std::filesystem::path& copy);

  std::uint64_t answers() const { return answers_; }
  const std::string& error() const { return error_; }

 private:
  void write(const std::string& bytes);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::vector<Token> pending_;
  std::int64_t lastFlushMicros_ = 0;
  std::uint64_t answers_ = 0;
  std::uint64_t tokens_ = 0;  // the answers and the tones played, as the end counts them
  std::uint64_t bytes_ = 0;
  std::string error_;
  bool finished_ = false;
};

}  // namespace tapes
