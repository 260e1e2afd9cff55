#include "verify/played_key.h"

#include <algorithm>
#include <cstdint>

#include "tapes/clock_coder.h"
#include "verify/tape_digest.h"

namespace verify {

namespace {

void putNumber(std::string& out, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

void putText(std::string& out, const std::string& text) {
  putNumber(out, text.size());
  out += text;
}

}  // namespace

std::string playedKey(const tapes::Tape& tape, std::size_t tokens) {
  std::string played;
  putText(played, tape.header.programVersion);
  putNumber(played, tape.header.seed.value_or(0));
  putNumber(played, tape.header.seed ? 1 : 0);
  putNumber(played, static_cast<std::uint64_t>(tape.header.startOfDayMicros));
  const std::size_t count = std::min(tokens, tape.tokens.size());
  // Digested a piece at a time: the answers written out whole would take several times the
  // memory of the tape's tokens.
  constexpr std::size_t kPiece = 1u << 16;
  Sha256 sha;
  // A clock reading is written as its step alone, or as "the step of N readings ago" where that
  // packs smaller, which depends on where the chunks fell: the key takes every one as its step.
  tapes::ClockCoder clock;
  for (std::size_t i = 0; i < count; ++i) {
    if (played.size() >= kPiece) {
      sha.add(played);
      played.clear();
    }
    const tapes::Token& token = tape.tokens[i];
    if (tapes::ClockCoder::isClock(token.kind)) {
      const std::int64_t before = clock.last();
      played += static_cast<char>(tapes::Answer::ClockAfter);
      putNumber(played, static_cast<std::uint64_t>(clock.decode(token) - before));
      continue;
    }
    played += static_cast<char>(token.kind);
    putNumber(played, token.value);
    if (token.file) putText(played, token.file->asked);
  }
  sha.add(played);
  return sha.finish();
}

}  // namespace verify
