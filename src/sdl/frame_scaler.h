#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machine/frame.h"
#include "sdl/screen_layout.h"

// One output pixel's share of the source: `first` and `second` are neighbouring source pixels
// (the same one inside an enlarged pixel), `weight` of 0..256 is the part of `second`.
struct ScaleTap {
  int first = 0, second = 0, weight = 0;
  bool operator==(const ScaleTap&) const = default;
};

// The taps that enlarge `sourceLength` pixels by the whole `factor`, unsmoothed, and then stretch
// the result smoothly (linear, sampled at pixel centres) to `targetLength` pixels.
std::vector<ScaleTap> scaleTaps(int sourceLength, int factor, int targetLength);

// Draws the 320x200 frame (or another picture of palette indexes, the text screen) into its
// rectangle of a 32-bit image, in one pass the same as first enlarging it by the layout's whole
// number and then stretching that smoothly to the 4:3 rectangle. Colours are 32-bit pixels with 8
// bits per channel in any byte order.
class FrameScaler {
 public:
  explicit FrameScaler(const ScreenLayout& layout, int sourceWidth = kScreenWidth,
                       int sourceHeight = kScreenHeight);
  const ScreenLayout& layout() const { return layout_; }
  int sourceWidth() const { return sourceWidth_; }

  // `image` is the whole window's image, `pitchBytes` the length of one of its rows; only the
  // layout's rectangle is written. `source` holds sourceWidth x sourceHeight indexes.
  void draw(const std::uint8_t* source, const std::array<std::uint32_t, 256>& colours,
            std::uint32_t* image, int pitchBytes);
  void draw(const Frame& frame, const std::array<std::uint32_t, 256>& colours, std::uint32_t* image,
            int pitchBytes) {
    draw(frame.data(), colours, image, pitchBytes);
  }

 private:
  void scaleRow(const std::uint8_t* source, const std::array<std::uint32_t, 256>& colours,
                int sourceRow, std::vector<std::uint32_t>& out) const;

  ScreenLayout layout_;
  int sourceWidth_;
  std::vector<ScaleTap> columns_, rows_;
  // The two source rows last scaled across, reused while the output rows walk down.
  std::vector<std::uint32_t> upper_, lower_;
  int upperRow_ = -1, lowerRow_ = -1;
};

// A mix of two 8-bit-per-channel pixels; `weight` (0..256) is the part of `b`.
inline std::uint32_t blendPixels(std::uint32_t a, std::uint32_t b, int weight) {
  const std::uint32_t w = static_cast<std::uint32_t>(weight), v = 256 - w;
  const std::uint32_t evenBytes =
      (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const std::uint32_t oddBytes =
      ((((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  return evenBytes | (oddBytes << 8);
}
