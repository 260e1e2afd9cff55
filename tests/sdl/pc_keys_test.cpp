#include "sdl/pc_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/key_buffer.h"
#include "sdl_events.h"

namespace {

using Keys = std::vector<std::string>;

std::string ext(int code) {
  return KeyBuffer::extended(code);
}

struct PressCase {
  const char* name;
  SDL_Scancode code;
  Uint16 mod;
  Keys expected;
};

class KeyPress : public testing::TestWithParam<PressCase> {};

TEST_P(KeyPress, TypesThePcKey) {
  const PressCase& c = GetParam();
  const KeyTranslation t = translateKeyEvent(keyDown(c.code, c.mod));
  EXPECT_EQ(t.keys, c.expected);
  EXPECT_FALSE(t.toggleFullScreen);
}

INSTANTIATE_TEST_SUITE_P(
    Table, KeyPress,
    testing::Values(
        PressCase{"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, {"\r"}},
        PressCase{"KeypadEnter", SDL_SCANCODE_KP_ENTER, KMOD_NUM, {"\r"}},
        PressCase{"CtrlEnter", SDL_SCANCODE_RETURN, KMOD_LCTRL, {"\r"}},
        PressCase{"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, {"\x1b"}},
        PressCase{"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, {"\b"}},
        PressCase{"Tab", SDL_SCANCODE_TAB, KMOD_NONE, {"\t"}},
        PressCase{"Up", SDL_SCANCODE_UP, KMOD_NONE, {ext(72)}},
        PressCase{"Down", SDL_SCANCODE_DOWN, KMOD_NONE, {ext(80)}},
        PressCase{"Left", SDL_SCANCODE_LEFT, KMOD_NONE, {ext(75)}},
        PressCase{"Right", SDL_SCANCODE_RIGHT, KMOD_NONE, {ext(77)}},
        // Held for the fast drop, a modifier leaves the arrows the arrows.
        PressCase{"ShiftLeft", SDL_SCANCODE_LEFT, KMOD_LSHIFT, {ext(75)}},
        PressCase{"CtrlRight", SDL_SCANCODE_RIGHT, KMOD_RCTRL, {ext(77)}},
        PressCase{"AltUp", SDL_SCANCODE_UP, KMOD_LALT, {ext(72)}},
        PressCase{"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, {ext(83)}},
        PressCase{"Insert", SDL_SCANCODE_INSERT, KMOD_NONE, {ext(82)}},
        PressCase{"Home", SDL_SCANCODE_HOME, KMOD_NONE, {ext(71)}},
        PressCase{"End", SDL_SCANCODE_END, KMOD_NONE, {ext(79)}},
        PressCase{"PageUp", SDL_SCANCODE_PAGEUP, KMOD_NONE, {ext(73)}},
        PressCase{"PageDown", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, {ext(81)}},
        PressCase{"F1", SDL_SCANCODE_F1, KMOD_NONE, {ext(59)}},
        PressCase{"F2", SDL_SCANCODE_F2, KMOD_NONE, {ext(60)}},
        PressCase{"F3", SDL_SCANCODE_F3, KMOD_NONE, {ext(61)}},
        PressCase{"F10", SDL_SCANCODE_F10, KMOD_NONE, {ext(68)}},
        PressCase{"F12", SDL_SCANCODE_F12, KMOD_NONE, {ext(134)}},
        // Without Num Lock the keypad is the cursor block.
        PressCase{"Keypad8", SDL_SCANCODE_KP_8, KMOD_NONE, {ext(72)}},
        PressCase{"Keypad4", SDL_SCANCODE_KP_4, KMOD_NONE, {ext(75)}},
        PressCase{"KeypadPeriod", SDL_SCANCODE_KP_PERIOD, KMOD_NONE, {ext(83)}},
        // Printable keys, and the keypad with Num Lock, type through text input instead.
        PressCase{"KeypadDigit", SDL_SCANCODE_KP_8, KMOD_NUM, {}},
        PressCase{"Letter", SDL_SCANCODE_A, KMOD_NONE, {}},
        PressCase{"Space", SDL_SCANCODE_SPACE, KMOD_NONE, {}},
        PressCase{"Shift", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, {}},
        PressCase{"Alt", SDL_SCANCODE_LALT, KMOD_LALT, {}}),
    [](const testing::TestParamInfo<PressCase>& testCase) { return testCase.param.name; });

TEST(KeyPress, RepeatTypesAgainAndReleaseTypesNothing) {
  EXPECT_EQ(translateKeyEvent(keyDown(SDL_SCANCODE_DOWN, KMOD_NONE, 1)).keys, Keys{ext(80)});
  EXPECT_EQ(translateKeyEvent(keyDown(SDL_SCANCODE_BACKSPACE, KMOD_NONE, 1)).keys, Keys{"\b"});
  EXPECT_TRUE(translateKeyEvent(keyUp(SDL_SCANCODE_DOWN)).keys.empty());
  EXPECT_TRUE(translateKeyEvent(keyUp(SDL_SCANCODE_RETURN)).keys.empty());
}

TEST(KeyPress, FullScreenKeysToggleAndNeverReachTheGame) {
  struct Case {
    SDL_Scancode code;
    Uint16 mod;
  } cases[] = {{SDL_SCANCODE_F11, KMOD_NONE},
               {SDL_SCANCODE_F11, KMOD_LSHIFT},
               {SDL_SCANCODE_RETURN, KMOD_LALT},
               {SDL_SCANCODE_RETURN, KMOD_RALT},
               {SDL_SCANCODE_KP_ENTER, KMOD_LALT | KMOD_NUM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(SDL_GetScancodeName(c.code));
    const KeyTranslation press = translateKeyEvent(keyDown(c.code, c.mod));
    EXPECT_TRUE(press.toggleFullScreen);
    EXPECT_TRUE(press.keys.empty());
    // Held down, the key switches once and still types nothing.
    const KeyTranslation repeat = translateKeyEvent(keyDown(c.code, c.mod, 1));
    EXPECT_FALSE(repeat.toggleFullScreen);
    EXPECT_TRUE(repeat.keys.empty());
  }
}

TEST(TextInput, TypesEachPrintableAsciiCharacter) {
  struct Case {
    const char* text;
    Keys expected;
  } cases[] = {
      {"a", {"a"}},
      {"Z", {"Z"}},
      {" ", {" "}},
      {";", {";"}},
      {"<", {"<"}},
      {"~", {"~"}},
      {"ab", {"a", "b"}},
      {"\xc3\xa9", {}},                // a letter beyond ASCII is skipped whole
      {"x\xe2\x82\xacy", {"x", "y"}},  // and only it
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const KeyTranslation t = translateKeyEvent(textInput(c.text));
    EXPECT_EQ(t.keys, c.expected);
    EXPECT_FALSE(t.toggleFullScreen);
  }
}

}  // namespace
