#pragma once

#include <cstdint>
#include <string>

#include "machine/frame.h"

struct Game;

namespace verify {

// A run's key: what makes a game the same game, whatever tape brought it. It is taken at the
// game's own steps, never from the clock: the program's version, the seed and the settings the
// game began with, then for every shape that ended (came to rest, or fell when the game ended)
// the well as it left it, the falling shape, the score, level and rows, and the fast-drop steps
// the shape was given. So the same play recorded again (another start time, other clock readings,
// frames the window refused, keys polled more often, another name typed) has the same key, and a
// shape landing elsewhere gives another.
class PlayedKey {
 public:
  // A game begins: what was played before it is forgotten.
  void gameBegins(std::uint64_t seed, const Game& game);
  // The falling shape's screen has ended: its landing, or the end of the game while it fell.
  void shapeEnded(const Game& game);
  // The SHA-256 (64 hex digits) of the game's steps so far.
  std::string key() const;

 private:
  std::string played_;
};

// A 64-bit digest of the well's pixels in `frame`.
std::uint64_t wellDigest(const Frame& frame);

}  // namespace verify
