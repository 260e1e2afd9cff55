#include "web/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/key_buffer.h"

namespace {

struct KeyCase {
  const char* code;
  const char* key;
  int flags;
  std::vector<std::string> typed;
  bool prevented;
  bool toggle = false;
};

std::string ext(int scanCode) {
  return KeyBuffer::extended(scanCode);
}

TEST(WebKeys, EachBrowserKeyTypesWhatTheWindowDeviceTypes) {
  using namespace webcontract;
  const KeyCase cases[] = {
      // Printable characters come from the layout's key, not the key's place.
      {"KeyA", "a", 0, {"a"}, true},
      {"KeyQ", "a", 0, {"a"}, true},  // AZERTY
      {"KeyA", "A", 0, {"A"}, true},
      {"Semicolon", ";", 0, {";"}, true},
      {"IntlBackslash", "<", 0, {"<"}, true},
      {"Space", " ", 0, {" "}, true},
      {"Digit2", "@", kKeyAlt | kKeyCtrl, {"@"}, true},  // AltGr
      {"KeyE", "\xE2\x82\xAC", 0, {}, false},            // not the PC's ASCII
      {"BracketLeft", "Dead", 0, {}, false},
      // A browser or system shortcut stays theirs.
      {"KeyL", "l", kKeyCtrl, {}, false},
      {"KeyF", "f", kKeyAlt, {}, false},
      {"KeyC", "c", kKeyMeta, {}, false},
      // The control keys and the extended keys, by place.
      {"Enter", "Enter", 0, {"\r"}, true},
      {"NumpadEnter", "Enter", 0, {"\r"}, true},
      {"Escape", "Escape", 0, {"\x1b"}, true},
      {"Backspace", "Backspace", 0, {"\b"}, true},
      {"Tab", "Tab", 0, {"\t"}, true},
      {"ArrowUp", "ArrowUp", 0, {ext(scan::kUp)}, true},
      {"ArrowDown", "ArrowDown", kKeyCtrl, {ext(scan::kDown)}, true},
      {"ArrowLeft", "ArrowLeft", kKeyAlt, {ext(scan::kLeft)}, true},
      {"ArrowRight", "ArrowRight", kKeyRepeat, {ext(scan::kRight)}, true},
      {"Delete", "Delete", 0, {ext(scan::kDelete)}, true},
      {"F1", "F1", 0, {ext(scan::kF1)}, true},
      {"F2", "F2", 0, {ext(scan::kF2)}, true},
      // The other function keys are typed as the PC typed them; the browser keeps its action.
      {"F5", "F5", 0, {ext(scan::kF1 + 4)}, false},
      {"F10", "F10", 0, {ext(scan::kF1 + 9)}, false},
      {"F12", "F12", 0, {ext(scan::kF12)}, false},
      // The keypad: the cursor block without Num Lock, digits with it.
      {"Numpad8", "ArrowUp", 0, {ext(scan::kUp)}, true},
      {"Numpad4", "ArrowLeft", 0, {ext(scan::kLeft)}, true},
      {"NumpadDecimal", "Delete", 0, {ext(scan::kDelete)}, true},
      {"Numpad8", "8", 0, {"8"}, true},
      // The full-screen toggle types nothing; a held one switches once.
      {"F11", "F11", 0, {}, true, true},
      {"F11", "F11", kKeyRepeat, {}, true, false},
      {"Enter", "Enter", kKeyAlt, {}, true, true},
      // Alt alone is the fast drop, not the browser's menu; Shift and Ctrl keep their ways.
      {"AltLeft", "Alt", kKeyAlt, {}, true},
      {"ShiftLeft", "Shift", 0, {}, false},
      {"ControlRight", "Control", kKeyCtrl, {}, false},
  };
  for (const KeyCase& c : cases) {
    const WebKeyTranslation t = translateWebKeyDown(c.code, c.key, c.flags);
    EXPECT_EQ(t.keys, c.typed) << c.code << " / " << c.key;
    EXPECT_EQ(t.preventDefault, c.prevented) << c.code << " / " << c.key;
    EXPECT_EQ(t.toggleFullScreen, c.toggle) << c.code << " / " << c.key;
  }
}

TEST(WebKeys, ModifiersFollowThePhysicalKeys) {
  WebModifierKeys keys;
  EXPECT_TRUE(keys.onKey("ShiftLeft", true));
  EXPECT_TRUE(keys.onKey("ControlLeft", true));
  EXPECT_TRUE(keys.onKey("ControlRight", true));
  EXPECT_FALSE(keys.onKey("KeyA", true));
  EXPECT_EQ(keys.shiftState(), shiftbit::kLeftShift | shiftbit::kCtrl);
  // One Ctrl let go, the other still holds the bit.
  EXPECT_TRUE(keys.onKey("ControlLeft", false));
  EXPECT_EQ(keys.shiftState(), shiftbit::kLeftShift | shiftbit::kCtrl);
  EXPECT_TRUE(keys.onKey("AltRight", true));
  EXPECT_TRUE(keys.onKey("ShiftRight", true));
  EXPECT_EQ(keys.shiftState(),
            shiftbit::kLeftShift | shiftbit::kRightShift | shiftbit::kCtrl | shiftbit::kAlt);
  EXPECT_TRUE(keys.releaseAll());
  EXPECT_EQ(keys.shiftState(), 0);
  EXPECT_FALSE(keys.releaseAll());
}

TEST(WebKeys, AHeldModifierCountsAgainOnlyOnceReleasedAndPressed) {
  WebModifierKeys keys;
  keys.onKey("ShiftLeft", true);
  keys.clear();
  EXPECT_EQ(keys.shiftState(), 0);
  keys.onKey("ShiftLeft", true);  // the key's repeat is no new press
  EXPECT_EQ(keys.shiftState(), 0);
  keys.onKey("AltLeft", true);  // another key pressed after the clear counts
  EXPECT_EQ(keys.shiftState(), shiftbit::kAlt);
  keys.onKey("ShiftLeft", false);
  keys.onKey("ShiftLeft", true);
  EXPECT_EQ(keys.shiftState(), shiftbit::kLeftShift | shiftbit::kAlt);
}

}  // namespace
