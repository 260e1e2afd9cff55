/*
 * Checks how browser key events become the game's keystrokes and its shift-state bits. A table of
 * key-down cases goes row by row through translateWebKeyDown, and three results are compared: the
 * strings typed, whether the browser's own action is held back, and whether full screen is
 * toggled. The remaining tests drive a WebModifierKeys object through presses and releases. There
 * each expectation depends on the calls before it, so those steps cannot be reordered, while the
 * table's rows can.
 */
#include "web/web_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/key_buffer.h"

namespace {

// One key-down and what must come of it. The expected results are independent: F5 types a key yet
// is left to the browser, while F11 types nothing yet is held back.
struct KeyCase {
  const char* code;
  const char* key;
  // Modifier and repeat bits joined with |; 0 is a plain first press.
  int flags;
  // Empty when the event must type nothing. An extended key counts as one string here.
  std::vector<std::string> typed;
  bool prevented;
  // Defaulted so that only the rows about full screen need to name it.
  bool toggle = false;
};

// Takes the expected string from KeyBuffer's own encoding, so the table names scan codes without
// repeating how they are packed.
std::string ext(int scanCode) {
  return KeyBuffer::extended(scanCode);
}

// A modifier's effect depends on the key it comes with, so the rows contrast them. Ctrl or Alt
// alone with a letter types nothing, but both together with "@" type it. Ctrl with ArrowDown still
// types the arrow, and Alt with Enter toggles instead of typing "\r".
TEST(WebKeys, EachBrowserKeyTypesWhatTheWindowDeviceTypes) {
  using namespace webcontract;
  // The initialisers must keep the order in which KeyCase declares its members. F1 to F10 have
  // consecutive scan codes, hence kF1 + 4 for F5 and kF1 + 9 for F10; F12 is outside that run and
  // has its own constant.
  const KeyCase cases[] = {
      // Printable characters come from the layout's key, not the key's place.
      {.code = "KeyA", .key = "a", .flags = 0, .typed = {"a"}, .prevented = true},
      {.code = "KeyQ", .key = "a", .flags = 0, .typed = {"a"}, .prevented = true},  // AZERTY
      {.code = "KeyA", .key = "A", .flags = 0, .typed = {"A"}, .prevented = true},
      {.code = "Semicolon", .key = ";", .flags = 0, .typed = {";"}, .prevented = true},
      {.code = "IntlBackslash", .key = "<", .flags = 0, .typed = {"<"}, .prevented = true},
      {.code = "Space", .key = " ", .flags = 0, .typed = {" "}, .prevented = true},
      {.code = "Digit2",
       .key = "@",
       .flags = kKeyAlt | kKeyCtrl,
       .typed = {"@"},
       .prevented = true},  // AltGr
      {.code = "KeyE",
       .key = "\xE2\x82\xAC",
       .flags = 0,
       .typed = {},
       .prevented = false},  // not the PC's ASCII
      {.code = "BracketLeft", .key = "Dead", .flags = 0, .typed = {}, .prevented = false},
      // A browser or system shortcut stays theirs.
      {.code = "KeyL", .key = "l", .flags = kKeyCtrl, .typed = {}, .prevented = false},
      {.code = "KeyF", .key = "f", .flags = kKeyAlt, .typed = {}, .prevented = false},
      {.code = "KeyC", .key = "c", .flags = kKeyMeta, .typed = {}, .prevented = false},
      // The control keys and the extended keys, by place.
      {.code = "Enter", .key = "Enter", .flags = 0, .typed = {"\r"}, .prevented = true},
      {.code = "NumpadEnter", .key = "Enter", .flags = 0, .typed = {"\r"}, .prevented = true},
      {.code = "Escape", .key = "Escape", .flags = 0, .typed = {"\x1b"}, .prevented = true},
      {.code = "Backspace", .key = "Backspace", .flags = 0, .typed = {"\b"}, .prevented = true},
      {.code = "Tab", .key = "Tab", .flags = 0, .typed = {"\t"}, .prevented = true},
      {.code = "ArrowUp",
       .key = "ArrowUp",
       .flags = 0,
       .typed = {ext(scan::kUp)},
       .prevented = true},
      {.code = "ArrowDown",
       .key = "ArrowDown",
       .flags = kKeyCtrl,
       .typed = {ext(scan::kDown)},
       .prevented = true},
      {.code = "ArrowLeft",
       .key = "ArrowLeft",
       .flags = kKeyAlt,
       .typed = {ext(scan::kLeft)},
       .prevented = true},
      {.code = "ArrowRight",
       .key = "ArrowRight",
       .flags = kKeyRepeat,
       .typed = {ext(scan::kRight)},
       .prevented = true},
      {.code = "Delete",
       .key = "Delete",
       .flags = 0,
       .typed = {ext(scan::kDelete)},
       .prevented = true},
      {.code = "F1", .key = "F1", .flags = 0, .typed = {ext(scan::kF1)}, .prevented = true},
      {.code = "F2", .key = "F2", .flags = 0, .typed = {ext(scan::kF2)}, .prevented = true},
      // The other function keys are typed as the PC typed them; the browser keeps its action.
      {.code = "F5", .key = "F5", .flags = 0, .typed = {ext(scan::kF1 + 4)}, .prevented = false},
      {.code = "F10", .key = "F10", .flags = 0, .typed = {ext(scan::kF1 + 9)}, .prevented = false},
      {.code = "F12", .key = "F12", .flags = 0, .typed = {ext(scan::kF12)}, .prevented = false},
      // The keypad: the cursor block without Num Lock, digits with it.
      {.code = "Numpad8",
       .key = "ArrowUp",
       .flags = 0,
       .typed = {ext(scan::kUp)},
       .prevented = true},
      {.code = "Numpad4",
       .key = "ArrowLeft",
       .flags = 0,
       .typed = {ext(scan::kLeft)},
       .prevented = true},
      {.code = "NumpadDecimal",
       .key = "Delete",
       .flags = 0,
       .typed = {ext(scan::kDelete)},
       .prevented = true},
      {.code = "Numpad8", .key = "8", .flags = 0, .typed = {"8"}, .prevented = true},
      // The full-screen toggle types nothing; a held one switches once.
      {.code = "F11", .key = "F11", .flags = 0, .typed = {}, .prevented = true, .toggle = true},
      {.code = "F11",
       .key = "F11",
       .flags = kKeyRepeat,
       .typed = {},
       .prevented = true,
       .toggle = false},
      {.code = "Enter",
       .key = "Enter",
       .flags = kKeyAlt,
       .typed = {},
       .prevented = true,
       .toggle = true},
      // Alt alone is the fast drop, not the browser's menu; Shift and Ctrl keep their ways.
      {.code = "AltLeft", .key = "Alt", .flags = kKeyAlt, .typed = {}, .prevented = true},
      {.code = "ShiftLeft", .key = "Shift", .flags = 0, .typed = {}, .prevented = false},
      {.code = "ControlRight",
       .key = "Control",
       .flags = kKeyCtrl,
       .typed = {},
       .prevented = false},
  };
  for (const KeyCase& c : cases) {
    const WebKeyTranslation t = translateWebKeyDown(c.code, c.key, c.flags);
    // Expectations rather than assertions, so a failing row is reported by its code and key and
    // the later rows still run.
    EXPECT_EQ(t.keys, c.typed) << c.code << " / " << c.key;
    EXPECT_EQ(t.preventDefault, c.prevented) << c.code << " / " << c.key;
    EXPECT_EQ(t.toggleFullScreen, c.toggle) << c.code << " / " << c.key;
  }
}

// Holds several keys at once on one object. onKey answers true for each modifier event here, even
// when the bits stay as they were, and false for KeyA.
TEST(WebKeys, ModifiersFollowThePhysicalKeys) {
  WebModifierKeys keys;
  EXPECT_TRUE(keys.onKey("ShiftLeft", true));
  EXPECT_TRUE(keys.onKey("ControlLeft", true));
  EXPECT_TRUE(keys.onKey("ControlRight", true));
  EXPECT_FALSE(keys.onKey("KeyA", true));
  // Each Shift has its own bit while both Ctrl keys share one, so three held keys show as two
  // bits.
  EXPECT_EQ(keys.shiftState(), shiftbit::kLeftShift | shiftbit::kCtrl);
  // One Ctrl let go, the other still holds the bit.
  EXPECT_TRUE(keys.onKey("ControlLeft", false));
  EXPECT_EQ(keys.shiftState(), shiftbit::kLeftShift | shiftbit::kCtrl);
  EXPECT_TRUE(keys.onKey("AltRight", true));
  EXPECT_TRUE(keys.onKey("ShiftRight", true));
  EXPECT_EQ(keys.shiftState(),
            shiftbit::kLeftShift | shiftbit::kRightShift | shiftbit::kCtrl | shiftbit::kAlt);
  // The result tells whether anything was held: four keys are down at this call, none at the next.
  EXPECT_TRUE(keys.releaseAll());
  EXPECT_EQ(keys.shiftState(), 0);
  EXPECT_FALSE(keys.releaseAll());
}

// After clear() a key that was down is ignored until its own release is seen. Simply setting the
// bit on every key-down would fail here, because browsers repeat key-down while a key is held.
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
  // The release ended the ignoring, so the new Shift press counts; Alt was not released and keeps
  // its bit.
  EXPECT_EQ(keys.shiftState(), shiftbit::kLeftShift | shiftbit::kAlt);
}

}  // namespace
