#pragma once

#include <string_view>

// The 80x25 text screen (rows 1..25) and the error stream. No call here throws.
class TextOutput {
 public:
  virtual ~TextOutput() = default;

  virtual void textClear() = 0;
  virtual void textPrint(int row, std::string_view text) = 0;
  virtual void errorLine(std::string_view line) = 0;
  // Why the screen shows what it does (a fatal screen's reason), for a player who sees no error
  // stream: a device with a window shows it dim on row 25 unless the game wrote there; a device
  // whose text is read as the game's own rows keeps it apart. Cleared with the screen.
  virtual void textNote(std::string_view note) = 0;
};
