#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

#include "tapes/tape_format.h"

// Tapes made from others in a test: a golden tape read, changed where a case says, written again.

// The tape's bytes as the writer lays them out: the header, its answers in one chunk, its end.
inline std::string encodedTape(const tape::Tape& tape) {
  std::string bytes = tape::encodeStart() + tape::encodeHeader(tape.header);
  if (!tape.tokens.empty()) bytes += tape::encodeAnswers(tape.tokens);
  if (tape.end) bytes += tape::encodeEnd(*tape.end);
  return bytes;
}

// `bytes` read, changed by `edit` (its answers, header or end), and written again.
inline std::string editedTape(const std::string& bytes,
                              const std::function<void(tape::Tape&)>& edit) {
  tape::Tape tape = tape::parseTape(bytes);
  edit(tape);
  return encodedTape(tape);
}

// The index of the last answer of `kind` on the tape.
inline std::size_t lastAnswerOf(const tape::Tape& tape, tape::Answer kind) {
  for (std::size_t i = tape.tokens.size(); i-- > 0;) {
    if (tape.tokens[i].kind == kind) return i;
  }
  ADD_FAILURE() << "no such answer";
  return 0;
}
