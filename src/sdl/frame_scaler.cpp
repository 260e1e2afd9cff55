/*
 * Turns a picture of palette indexes into 32-bit pixels, enlarged and smoothed to fit the layout's
 * rectangle. The constructor works out one tap per output column and per output row, so drawing
 * needs no position arithmetic. Each frame then walks down the rows: a source row is scaled across
 * into one of two buffers, and the buffers are blended by the row's weight.
 */
#include "sdl/frame_scaler.h"

#include <algorithm>
#include <cstring>

std::vector<ScaleTap> scaleTaps(int sourceLength, int factor, int targetLength) {
  std::vector<ScaleTap> taps(static_cast<std::size_t>(std::max(targetLength, 0)));
  if (sourceLength <= 0 || factor <= 0 || targetLength <= 0) return taps;
  // Position in the enlarged picture of the centre of target pixel t, in units of 1/(2T):
  // (t + 1/2) * S / T - 1/2.
  const long long enlarged = static_cast<long long>(sourceLength) * factor;
  const long long twiceTarget = 2LL * targetLength;
  for (int t = 0; t < targetLength; ++t) {
    // The formula multiplied by 2T to stay in whole numbers. With 2 source pixels, factor 2 and
    // target 5, t = 2 gives 5 * 4 - 5 = 15, and 15 / 10 is index 1 with weight 5 * 256 / 10 = 128,
    // an even mix of source pixels 0 and 1.
    const long long position = (2LL * t + 1) * enlarged - targetLength;
    long long index = 0;
    int weight = 0;
    if (position > 0) {
      index = position / twiceTarget;
      weight = static_cast<int>(position % twiceTarget * 256 / twiceTarget);
    }
    // The last enlarged pixel has no right neighbour. Its weight of 0 makes the step below reset
    // `second`, which would otherwise index one past the source.
    if (index >= enlarged - 1) {
      index = enlarged - 1;
      weight = 0;
    }
    ScaleTap& tap = taps[static_cast<std::size_t>(t)];
    tap.first = static_cast<int>(index / factor);
    tap.second = static_cast<int>((index + 1) / factor);
    tap.weight = weight;
    // Inside one enlarged pixel both neighbours are the same source pixel.
    if (tap.second == tap.first || tap.weight == 0) {
      tap.second = tap.first;
      tap.weight = 0;
    }
  }
  return taps;
}

FrameScaler::FrameScaler(const ScreenLayout& layout, int sourceWidth, int sourceHeight)
    : layout_(layout),
      sourceWidth_(sourceWidth),
      columns_(scaleTaps(sourceWidth, layout.factor, layout.width)),
      rows_(scaleTaps(sourceHeight, layout.factor, layout.height)),
      upper_(columns_.size()),
      lower_(columns_.size()) {}

void FrameScaler::scaleRow(const std::uint8_t* picture,
                           const std::array<std::uint32_t, 256>& colours, int sourceRow,
                           std::vector<std::uint32_t>& out) const {
  const std::uint8_t* source = picture + static_cast<std::ptrdiff_t>(sourceRow) * sourceWidth_;
  for (std::size_t x = 0; x < columns_.size(); ++x) {
    const ScaleTap& tap = columns_[x];
    // Indexes become colours before blending, since a mix of two palette indexes means nothing.
    const std::uint32_t first = colours[source[tap.first]];
    out[x] = tap.weight == 0 ? first : blendPixels(first, colours[source[tap.second]], tap.weight);
  }
}

void FrameScaler::draw(const std::uint8_t* source, const std::array<std::uint32_t, 256>& colours,
                       std::uint32_t* image, int pitchBytes) {
  upperRow_ = lowerRow_ = -1;  // a new frame: nothing scaled yet
  auto* base = reinterpret_cast<std::uint8_t*>(image);
  const std::size_t width = columns_.size();
  for (std::size_t y = 0; y < rows_.size(); ++y) {
    const ScaleTap& tap = rows_[y];
    if (upperRow_ != tap.first) {
      // Going down, the old lower row often becomes the new upper one, so swapping saves scaling
      // it again.
      if (lowerRow_ == tap.first) {
        std::swap(upper_, lower_);
        std::swap(upperRow_, lowerRow_);
      } else {
        scaleRow(source, colours, tap.first, upper_);
        upperRow_ = tap.first;
      }
    }
    auto* out = reinterpret_cast<std::uint32_t*>(base + (static_cast<std::size_t>(layout_.y) + y) *
                                                            static_cast<std::size_t>(pitchBytes)) +
                layout_.x;
    if (tap.weight == 0) {
      std::memcpy(out, upper_.data(), width * sizeof(std::uint32_t));
      continue;
    }
    if (lowerRow_ != tap.second) {
      scaleRow(source, colours, tap.second, lower_);
      lowerRow_ = tap.second;
    }
    for (std::size_t x = 0; x < width; ++x) out[x] = blendPixels(upper_[x], lower_[x], tap.weight);
  }
}
