/*
 * Hashes a frame with its palette, and over a run of frames saves work by resuming the hash at the
 * first row that changed. Both ways chain the same word hash down the rows and finish with the
 * palette, so they agree on a frame. The running digest folds those results one after another, so
 * it depends on the order of the frames.
 */
#include "tapes/frame_digester.h"

#include <cstring>
#include <string_view>

#include "tapes/tape_format.h"

namespace tapes {

namespace {

constexpr std::uint64_t kOffsetBasis = 14695981039346656037ull;
constexpr std::uint64_t kPrime = 1099511628211ull;
constexpr std::size_t kRowBytes = kScreenWidth;
// Rows must split into whole words, or hashing row by row would not give the hash of the whole
// frame.
static_assert(kRowBytes % 8 == 0);

// FNV-1a over the 64-bit little-endian words of `size` bytes (a multiple of 8): eight times fewer
// steps than over the bytes, and each step waits on the one before, so no fewer can be taken.
std::uint64_t hashWords(const std::uint8_t* bytes, std::size_t size, std::uint64_t hash) {
  for (std::size_t i = 0; i < size; i += 8) {
    std::uint64_t word = 0;
    for (std::size_t b = 0; b < 8; ++b) word |= static_cast<std::uint64_t>(bytes[i + b]) << (8 * b);
    hash = (hash ^ word) * kPrime;
  }
  return hash;
}

std::uint64_t hashPalette(const Palette& palette, std::uint64_t hash) {
  for (const Rgb6& c : palette) {
    hash = (hash ^ c.r) * kPrime;
    hash = (hash ^ c.g) * kPrime;
    hash = (hash ^ c.b) * kPrime;
  }
  return hash;
}

const std::uint8_t* row(const Frame& frame, std::size_t y) {
  return frame.data() + y * kRowBytes;
}

}  // namespace

std::uint64_t frameDigest(const Frame& frame, const Palette& palette) {
  return hashPalette(palette, hashWords(frame.data(), frame.size(), kOffsetBasis));
}

std::uint64_t FrameDigester::digest(const Frame& frame, const Palette& palette) {
  constexpr auto kRows = static_cast<std::size_t>(kScreenHeight);
  std::size_t firstChanged = 0;
  if (!last_) {
    last_ = std::make_unique<Frame>();
    // firstChanged stays 0 here, so the new buffer is filled before it is ever compared.
    hashBeforeRow_[0] = kOffsetBasis;
  } else {
    while (firstChanged < kRows &&
           std::memcmp(row(frame, firstChanged), row(*last_, firstChanged), kRowBytes) == 0)
      ++firstChanged;
  }
  // Each row's hash starts from the one above, so rows below the first change are hashed again
  // even if they are equal. If row 3 is the first to differ, work resumes from hashBeforeRow_[3];
  // for an identical frame the loop does nothing and the copy below takes 0 bytes.
  for (std::size_t y = firstChanged; y < kRows; ++y)
    hashBeforeRow_[y + 1] = hashWords(row(frame, y), kRowBytes, hashBeforeRow_[y]);
  const std::size_t from = firstChanged * kRowBytes;
  std::memcpy(last_->data() + from, frame.data() + from, frame.size() - from);
  return hashPalette(palette, hashBeforeRow_[kRows]);
}

std::uint64_t FramesDigest::add(const Frame& frame, const Palette& palette) {
  const std::uint64_t digest = digester_.digest(frame, palette);
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(digest >> (8 * i));
  value_ = fnv1a64(std::string_view(bytes, 8), value_);
  return digest;
}

}  // namespace tapes
