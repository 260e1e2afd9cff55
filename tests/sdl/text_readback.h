#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sdl/screen_layout.h"
#include "sdl/text_font.h"
#include "sdl/text_screen.h"

// The text screen read back from its pixels, cell by cell against the text font.
using TextRows = std::array<std::string, TextScreen::kRows>;

// A cell that is no glyph of the font.
inline constexpr char kUnreadable = '\x7f';

// The characters of a 640x400 picture (non-zero is ink), each row without its trailing blanks.
inline TextRows readTextCells(const std::uint8_t* ink) {
  TextRows rows;
  for (int row = 0; row < TextScreen::kRows; ++row) {
    std::string& text = rows[static_cast<std::size_t>(row)];
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      Glyph cell{};
      for (int y = 0; y < kGlyphHeight; ++y) {
        for (int x = 0; x < kGlyphWidth; ++x) {
          const int px = column * kGlyphWidth + x, py = row * kGlyphHeight + y;
          if (ink[py * TextScreen::kWidth + px] != 0) {
            cell[static_cast<std::size_t>(y)] |= static_cast<std::uint8_t>(0x80 >> x);
          }
        }
      }
      char read = kUnreadable;
      for (int c = kFirstGlyph; c < kFirstGlyph + kGlyphCount; ++c) {
        if (textGlyph(static_cast<unsigned char>(c)) == cell) read = static_cast<char>(c);
      }
      text += read;
    }
    text.erase(text.find_last_not_of(' ') + 1);
  }
  return rows;
}

// The text screen's ink as a window of the given size shows it: each of its pixels is looked up
// where its centre lands in the window; `level(x, y)` is the window pixel's green level, 0..255.
// Grey counts as ink above the middle between the paper and the ink: on the last row, where the
// device's dim note goes, the dim ink.
inline std::vector<std::uint8_t> inkInWindow(int windowWidth, int windowHeight,
                                             const std::function<int(int, int)>& level) {
  const ScreenLayout layout =
      layoutForWindow(windowWidth, windowHeight, TextScreen::kWidth, TextScreen::kHeight);
  std::vector<std::uint8_t> ink(static_cast<std::size_t>(TextScreen::kWidth) * TextScreen::kHeight);
  constexpr int kDimMiddle = TextScreen::kDimInkColour.g * 255 / 63 / 2;
  for (int py = 0; py < TextScreen::kHeight; ++py) {
    const int y = layout.y + (2 * py + 1) * layout.height / (2 * TextScreen::kHeight);
    for (int px = 0; px < TextScreen::kWidth; ++px) {
      const int x = layout.x + (2 * px + 1) * layout.width / (2 * TextScreen::kWidth);
      const int middle = py >= (TextScreen::kRows - 1) * kGlyphHeight ? kDimMiddle : 0x55;
      ink[static_cast<std::size_t>(py * TextScreen::kWidth + px)] = level(x, y) > middle ? 1 : 0;
    }
  }
  return ink;
}

// The rows as the game printed them: row 1 first, trailing blanks dropped.
inline TextRows textRows(std::initializer_list<std::pair<int, std::string>> printed) {
  TextRows rows;
  for (const auto& [row, text] : printed) rows[static_cast<std::size_t>(row - 1)] = text;
  return rows;
}
