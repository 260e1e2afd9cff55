#pragma once

#include <array>
#include <ostream>
#include <string>
#include <string_view>

// The 80x25 text screen on the terminal the game was started from. On a terminal the screen is
// drawn on the terminal's alternate screen while the program shows it (so the lines above the
// command, a build's output or the shell's history, are not wiped), and at the end the terminal
// is left as it was found, with the last text shown written below the command as plain lines.
// Into a pipe or a file each line is written plainly as it is printed.
class TextTerminal {
 public:
  TextTerminal(std::ostream& out, bool ansi) : out_(out), ansi_(ansi) {}

  void clear();
  void print(int row, std::string_view text);
  // Puts the screen on the terminal when it changed: the program waits with it shown.
  void show();
  // Leaves the alternate screen and writes the last text shown; nothing more is written after.
  void finish();

 private:
  static constexpr int kRows = 25;
  using Rows = std::array<std::string, kRows>;
  static bool blank(const Rows& rows);

  std::ostream& out_;
  bool ansi_;
  Rows rows_;
  Rows lastText_;  // what the screen held before it was last cleared
  bool changed_ = false;
  bool alternate_ = false;
};
