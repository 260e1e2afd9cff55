#include "present/text_entry.h"

#include <cstdint>
#include <string>
#include <utility>

#include "machine/key_buffer.h"
#include "present/colours.h"
#include "present/screen_services.h"
#include "present/vector_font.h"

bool entryTakes(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

namespace {

// While no key waits, the field blinks its cursor: it waits this long with the cursor up, then as
// long again with the cell black, before it polls again. A key ends either wait at once.
constexpr std::int64_t kBlinkMicros = 130000;

// The keys of one entry, up to Enter or Esc; the text accepted so far stands in `text`.
std::string readEntry(ScreenServices& screen, const VectorFont& font, int x, int y, int colour,
                      int maxLength, std::string& text) {
  int cursorX = x;
  std::string waited;  // a key that came during the last wait: the next poll's key
  for (;;) {
    std::string key = waited.empty() ? screen.pollKey() : std::move(waited);
    waited.clear();
    if (key.size() == 1 && key[0] == keycode::kEsc) return "NO NAME";
    // The cursor is drawn and blanked again on every poll, so its cell is black whenever a
    // character goes into it. Only the waits between polls show it on the window; with a key in
    // hand nothing is shown before the key has been drawn.
    screen.fillBox(cursorX + 2, y + 2, cursorX + 5, y + 5, colour::kCursorFill);
    screen.drawBox(cursorX + 1, y + 1, cursorX + 6, y + 6, colour::kCursorFrame);
    if (key.empty()) waited = screen.waitKeyUntil(screen.fineMicros() + kBlinkMicros);
    screen.fillBox(cursorX, y, cursorX + 7, y + 7, 0);
    if (key.empty()) {
      if (waited.empty()) waited = screen.waitKeyUntil(screen.fineMicros() + kBlinkMicros);
      continue;
    }
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 32);
    if (key.size() == 1 && entryTakes(key[0])) {
      if (static_cast<int>(text.size()) < maxLength) {
        drawText(screen, font, cursorX, y, colour, key);
        text += key;
        continue;
      }
    }
    const int code = static_cast<unsigned char>(key.back());
    const bool extended = key.size() == 2 && key[0] == '\0';
    if (!text.empty() && (code == keycode::kBackspace ||
                          (extended && (code == scan::kDelete || code == scan::kLeft)))) {
      screen.fillBox(cursorX, y, cursorX + 7, y + 7, 0);
      cursorX -= 8;
      text.pop_back();
      continue;
    }
    if (code == keycode::kEnter) return text;
  }
}

}  // namespace

std::string TextEntryField(ScreenServices& screen, const VectorFont& font, int x, int y, int colour,
                           int maxLength) {
  std::string typed;
  return TextEntryField(screen, font, x, y, colour, maxLength, typed);
}

std::string TextEntryField(ScreenServices& screen, const VectorFont& font, int x, int y, int colour,
                           int maxLength, std::string& typed) {
  typed.clear();
  screen.flushKeys();
  return readEntry(screen, font, x, y, colour, maxLength, typed);
}
