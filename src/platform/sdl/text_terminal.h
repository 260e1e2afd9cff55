#pragma once

#include <ostream>
#include <string_view>

// The 80x25 text screen on the terminal the game was started from. On a terminal, rows are
// reached with ANSI cursor sequences; into a pipe or a file each line is written plainly.
class TextTerminal {
 public:
  TextTerminal(std::ostream& out, bool ansi) : out_(out), ansi_(ansi) {}

  void clear();
  void print(int row, std::string_view text);

 private:
  std::ostream& out_;
  bool ansi_;
};
