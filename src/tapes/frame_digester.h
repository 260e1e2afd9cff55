#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "machine/frame.h"

namespace tapes {

// The digest of a frame and its palette: FNV-1a over the frame's 64-bit little-endian words,
// then over the palette's levels byte by byte. A replay folds it for every frame it shows.
std::uint64_t frameDigest(const Frame& frame, const Palette& palette);

// The same digests for a run of frames, each worked out from the first row where it differs from
// the frame before: the rows above share their part of the hash, and most frames of a game
// change only below the top of the falling shape.
class FrameDigester {
 public:
  std::uint64_t digest(const Frame& frame, const Palette& palette);

 private:
  std::unique_ptr<Frame> last_;  // the frame digested last; none before the first
  // The hash before each row of last_, and after its last row.
  std::array<std::uint64_t, kScreenHeight + 1> hashBeforeRow_{};
};

// The digest of all the frames shown, as a replay prints it ("frames digest"): each frame's
// digest folded in turn, little end first, by FNV-1a.
class FramesDigest {
 public:
  // Folds the frame in; returns the frame's own digest.
  std::uint64_t add(const Frame& frame, const Palette& palette);
  std::uint64_t value() const { return value_; }

 private:
  FrameDigester digester_;
  std::uint64_t value_ = 14695981039346656037ull;
};

}  // namespace tapes
