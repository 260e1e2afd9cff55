#pragma once

#include <array>
#include <cstdint>

// The 320x200 screen of palette indexes and its 256-entry palette of 6-bit levels.
inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;

using Frame = std::array<std::uint8_t, kScreenPixels>;

struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
  bool operator==(const Rgb6&) const = default;
};

using Palette = std::array<Rgb6, 256>;

// A 6-bit level as 8 bits, the way the VGA DAC's levels are usually widened.
constexpr std::uint8_t widenLevel(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}
