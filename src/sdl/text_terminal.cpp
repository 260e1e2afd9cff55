/*
 * Writes the text screen to a stream in one of two ways, fixed by ansi_. Without it, print sends
 * each line straight out and the other calls do nothing. With it, print and clear only change the
 * stored rows, show repaints the terminal from them when something changed, and finish leaves the
 * alternate screen and writes the last text as plain lines.
 */
#include "sdl/text_terminal.h"

#include <algorithm>

namespace {

// A control character in a line could move the terminal's cursor or change its state.
std::string printable(std::string_view text) {
  std::string line(text);
  for (char& c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) c = '?';
  }
  return line;
}

constexpr const char* kEnterAlternate = "\x1b[?1049h";
constexpr const char* kLeaveAlternate = "\x1b[?1049l";

}  // namespace

bool TextTerminal::blank(const Rows& rows) {
  return std::all_of(rows.begin(), rows.end(), [](const std::string& row) {
    return row.find_first_not_of(' ') == std::string::npos;
  });
}

void TextTerminal::clear() {
  if (!ansi_) return;
  // A fatal screen clears its message before the program ends; the message is what stays.
  if (!blank(rows_)) lastText_ = rows_;
  rows_ = Rows{};
  changed_ = true;
}

void TextTerminal::print(int row, std::string_view text) {
  if (!ansi_) {
    out_ << printable(text) << '\n' << std::flush;
    return;
  }
  // Row 0 lands on the first row and row 30 on row 25.
  rows_[static_cast<std::size_t>(std::clamp(row, 1, kRows) - 1)] = printable(text);
  changed_ = true;
}

void TextTerminal::show() {
  if (!ansi_ || !changed_) return;
  // Entered once only, at the first show with a change.
  if (!alternate_) out_ << kEnterAlternate;
  alternate_ = true;
  out_ << "\x1b[H\x1b[2J";
  for (int row = 1; row <= kRows; ++row) {
    const std::string& text = rows_[static_cast<std::size_t>(row - 1)];
    if (!text.empty()) out_ << "\x1b[" << row << ";1H" << text;
  }
  out_ << std::flush;
  changed_ = false;
}

void TextTerminal::finish() {
  if (!ansi_) return;
  if (alternate_) out_ << kLeaveAlternate;
  alternate_ = false;
  const Rows& text = blank(rows_) ? lastText_ : rows_;
  const auto notBlank = [](const std::string& row) {
    return row.find_first_not_of(' ') != std::string::npos;
  };
  const auto first = std::find_if(text.begin(), text.end(), notBlank);
  const auto last = std::find_if(text.rbegin(), text.rend(), notBlank).base();
  // With all rows blank, first is end() and last is begin(), so nothing is written.
  for (auto row = first; row < last; ++row) {
    // A blank row between two others gives npos + 1 = 0, an empty line.
    out_ << row->substr(0, row->find_last_not_of(' ') + 1) << '\n';
  }
  out_ << std::flush;
  rows_ = Rows{};
  lastText_ = Rows{};
  changed_ = false;
}
