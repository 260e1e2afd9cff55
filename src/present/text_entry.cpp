#include "present/text_entry.h"

#include "platform/key_buffer.h"
#include "present/screen_services.h"
#include "present/vector_font.h"

namespace {

bool isAccepted(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

// The cursor flickers: drawn and blanked again on every poll, so its cell is black whenever a
// character goes into it.
void flickerCursor(ScreenServices& screen, int cursorX, int y) {
  screen.fillBox(cursorX + 2, y + 2, cursorX + 5, y + 5, 14);
  screen.drawBox(cursorX + 1, y + 1, cursorX + 6, y + 6, 4);
  screen.fillBox(cursorX, y, cursorX + 7, y + 7, 0);
}

}  // namespace

std::string TextEntryField(ScreenServices& screen, const VectorFont& font, int x, int y, int colour,
                           int maxLength) {
  int cursorX = x;
  screen.flushKeys();
  std::string text;
  std::string result;
  for (;;) {
    std::string key = screen.pollKey();
    if (key.size() == 1 && key[0] == keycode::kEsc) {
      result = "NO NAME";
      break;
    }
    flickerCursor(screen, cursorX, y);
    if (key.empty()) continue;
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') key[0] = static_cast<char>(key[0] - 32);
    if (key.size() == 1 && isAccepted(key[0])) {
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
    if (code == keycode::kEnter) {
      result = text;
      break;
    }
  }
  return result;
}
