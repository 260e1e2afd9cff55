#pragma once

#include <array>
#include <cstdint>

// The font of the 80x25 text screen: a cell of 8x16 pixels per character, as the PC's text mode
// had on a VGA.
inline constexpr int kGlyphWidth = 8;
inline constexpr int kGlyphHeight = 16;
inline constexpr int kFirstGlyph = 32;  // the blank
inline constexpr int kGlyphCount = 95;  // the blank to '~'

// One character: a byte per row from the top, bit 7 the leftmost pixel.
using Glyph = std::array<std::uint8_t, kGlyphHeight>;

// The glyph of a printable ASCII character; any other byte is shown as '?'.
const Glyph& textGlyph(unsigned char c);
