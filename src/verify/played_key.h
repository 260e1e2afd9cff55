#pragma once

#include <cstddef>
#include <string>

#include "tapes/tape_format.h"

namespace verify {

// The SHA-256 (64 hex digits) of the header's program version, seed and start of day and of the
// first `tokens` tokens of the tape as answers: each one's kind and value, and a file call's name.
// Two tapes that answered the same up to there give the same key, however their chunks fell.
std::string playedKey(const tapes::Tape& tape, std::size_t tokens);

}  // namespace verify
