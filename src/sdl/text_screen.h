#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/frame.h"
#include "sdl/text_font.h"

// The 80x25 text screen as the PC's text mode put it on the monitor: each character a cell of
// the text font, light grey on black, 640x400 pixels in all, shown at 4:3 like the game picture.
class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;
  static constexpr int kWidth = kColumns * kGlyphWidth;
  static constexpr int kHeight = kRows * kGlyphHeight;
  // The picture's values, and the colours of the ink (the text mode's grey) and of the note's
  // dimmer ink, which sets it apart from the game's own text.
  static constexpr std::uint8_t kPaper = 0;
  static constexpr std::uint8_t kInk = 1;
  static constexpr std::uint8_t kDimInk = 2;
  static constexpr Rgb6 kInkColour{42, 42, 42};
  static constexpr Rgb6 kDimInkColour{30, 30, 30};

  TextScreen();
  // kInk and kDimInk in their colours, every other entry black.
  static const Palette& palette();

  void clear();
  // Writes the text on the row (1..25) from column 1; the rest of the row is blank and what goes
  // past column 80 is cut off.
  void print(int row, std::string_view text);
  // The device's own line under the game's rows: on the last row, dim, while the game leaves
  // that row blank. Cut at column 80; clear() takes it away.
  void note(std::string_view text);
  // Whether the game's rows are blank (the note alone shows no screen).
  bool blank() const;

  // The screen, a byte per pixel (kPaper or kInk), row after row.
  const std::uint8_t* pixels() const { return pixels_.data(); }

 private:
  void drawRow(int row);

  std::array<std::string, kRows> rows_;
  std::string note_;
  std::vector<std::uint8_t> pixels_;
};
