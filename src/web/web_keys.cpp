#include "web/web_keys.h"

#include "machine/key_buffer.h"

namespace {

struct Named {
  std::string_view name;
  int value;
};

// The PC's scan codes of the extended keys, by the event's code.
constexpr Named kExtendedByCode[] = {
    {"ArrowUp", scan::kUp},     {"ArrowDown", scan::kDown},
    {"ArrowLeft", scan::kLeft}, {"ArrowRight", scan::kRight},
    {"Home", scan::kHome},      {"End", scan::kEnd},
    {"PageUp", scan::kPageUp},  {"PageDown", scan::kPageDown},
    {"Insert", scan::kInsert},  {"Delete", scan::kDelete},
    {"F1", scan::kF1},          {"F2", scan::kF1 + 1},
    {"F3", scan::kF1 + 2},      {"F4", scan::kF1 + 3},
    {"F5", scan::kF1 + 4},      {"F6", scan::kF1 + 5},
    {"F7", scan::kF1 + 6},      {"F8", scan::kF1 + 7},
    {"F9", scan::kF1 + 8},      {"F10", scan::kF1 + 9},
    {"F12", scan::kF12},
};

// Without Num Lock the keypad is the cursor block: the browser then names the key it acts as.
constexpr Named kKeypadByKey[] = {
    {"ArrowUp", scan::kUp},       {"ArrowDown", scan::kDown},    {"ArrowLeft", scan::kLeft},
    {"ArrowRight", scan::kRight}, {"Home", scan::kHome},         {"End", scan::kEnd},
    {"PageUp", scan::kPageUp},    {"PageDown", scan::kPageDown}, {"Insert", scan::kInsert},
    {"Delete", scan::kDelete},
};

constexpr Named kControlByCode[] = {
    {"Enter", keycode::kEnter},         {"NumpadEnter", keycode::kEnter}, {"Escape", keycode::kEsc},
    {"Backspace", keycode::kBackspace}, {"Tab", keycode::kTab},
};

template <std::size_t N>
int lookUp(const Named (&table)[N], std::string_view name) {
  for (const Named& entry : table) {
    if (entry.name == name) return entry.value;
  }
  return 0;
}

bool isEnter(std::string_view code) {
  return code == "Enter" || code == "NumpadEnter";
}

constexpr Named kModifierByCode[] = {
    {"ShiftRight", HeldModifiers::kRightShift}, {"ShiftLeft", HeldModifiers::kLeftShift},
    {"ControlLeft", HeldModifiers::kLeftCtrl},  {"ControlRight", HeldModifiers::kRightCtrl},
    {"AltLeft", HeldModifiers::kLeftAlt},       {"AltRight", HeldModifiers::kRightAlt},
};

}  // namespace

WebKeyTranslation translateWebKeyDown(std::string_view code, std::string_view key, int flags) {
  WebKeyTranslation result;
  const bool alt = (flags & webcontract::kKeyAlt) != 0;
  const bool ctrl = (flags & webcontract::kKeyCtrl) != 0;
  const bool repeat = (flags & webcontract::kKeyRepeat) != 0;
  if (code == "F11" || (alt && isEnter(code))) {
    // A held toggle key switches once.
    result.toggleFullScreen = !repeat;
    result.preventDefault = true;
    return result;
  }
  // Alt alone would open the browser's menu; it is the game's fast drop.
  if (code == "AltLeft" || code == "AltRight") {
    result.preventDefault = true;
    return result;
  }
  if (const int c = lookUp(kControlByCode, code)) {
    result.keys.emplace_back(1, static_cast<char>(c));
  } else if (const int s = lookUp(kExtendedByCode, code)) {
    result.keys.push_back(KeyBuffer::extended(s));
  } else if (const int k = code.substr(0, 6) == "Numpad" ? lookUp(kKeypadByKey, key) : 0) {
    result.keys.push_back(KeyBuffer::extended(k));
  } else if (key.size() == 1) {
    // Only the PC's printable ASCII; a browser or system shortcut is left to them.
    const unsigned char typed = static_cast<unsigned char>(key[0]);
    const bool shortcut = (ctrl != alt) || (flags & webcontract::kKeyMeta) != 0;
    if (typed >= 32 && typed <= 126 && !shortcut) {
      result.keys.emplace_back(1, static_cast<char>(typed));
    }
  }
  // F3 to F10 and F12 are typed as the PC typed them, but the game acts on none of them: the
  // browser keeps its own (reload, find, its tools).
  const int other = code.size() >= 2 && code[0] == 'F' ? lookUp(kExtendedByCode, code) : 0;
  result.preventDefault =
      !result.keys.empty() && (other == 0 || other == scan::kF1 || other == scan::kF1 + 1);
  return result;
}

bool WebModifierKeys::onKey(std::string_view code, bool down) {
  const unsigned bit = static_cast<unsigned>(lookUp(kModifierByCode, code));
  if (bit == 0) return false;
  return held_.set(bit, down);
}
