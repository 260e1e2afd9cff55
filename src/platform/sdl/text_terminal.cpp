#include "platform/sdl/text_terminal.h"

#include <algorithm>
#include <string>

namespace {

constexpr int kRows = 25;

// A control character in a line could move the terminal's cursor or change its state.
std::string printable(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return line;
}

}  // namespace

void TextTerminal::clear() {
  if (ansi_) out_ << "\x1b[H\x1b[2J" << std::flush;
}

void TextTerminal::print(int row, std::string_view text) {
  if (ansi_) {
    row = std::clamp(row, 1, kRows);
    out_ << "\x1b[" << row << ";1H\x1b[2K" << printable(text);
    // Below the line, so a prompt after the program's end starts on a row of its own; the last
    // row stays put rather than scroll the screen.
    if (row < kRows) out_ << "\r\n";
  } else {
    out_ << printable(text) << '\n';
  }
  out_ << std::flush;
}
