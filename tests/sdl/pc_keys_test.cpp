/*
 * Checks how a single SDL event becomes PC keystrokes: each test builds a key or text event,
 * passes it to translateKeyEvent and looks at the two results, the strings to type and the request
 * to toggle full screen. Key events must give the control, cursor and function keys, and text
 * events the printable characters; a letter's key-down types nothing, or the letter would come
 * twice. A table covers single presses, and separate tests cover repeats, releases, the
 * full-screen keys and text.
 */
#include "sdl/pc_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/key_buffer.h"
#include "sdl_events.h"

namespace {

using Keys = std::vector<std::string>;

// The table gives its codes as plain numbers and not through the scan constants, so a changed
// constant cannot change what is expected along with it.
std::string ext(int code) {
  return KeyBuffer::extended(code);
}

struct PressCase {
  // GoogleTest makes this the end of the test's name, so it must be unique in the table and hold
  // only letters, digits and underscores.
  const char* name;
  SDL_Scancode code;
  // The modifiers travel in the event: keypad 8 types ext(72) with KMOD_NONE and nothing with
  // KMOD_NUM, though the scancode is the same.
  Uint16 mod;
  // An empty list is a real expectation: the press must type nothing.
  Keys expected;
};

class KeyPress : public testing::TestWithParam<PressCase> {};

TEST_P(KeyPress, TypesThePcKey) {
  const PressCase& c = GetParam();
  const KeyTranslation t = translateKeyEvent(keyDown(c.code, c.mod));
  EXPECT_EQ(t.keys, c.expected);
  // Holds for the whole table: Enter with Ctrl stays a plain "\r", and Enter with Alt belongs to
  // the full-screen test below.
  EXPECT_FALSE(t.toggleFullScreen);
}

// The lambda at the end names each test from its row, as in
// Table/KeyPress.TypesThePcKey/CtrlEnter; without it a failure would show only the row's index.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyPress,
    testing::Values(
        PressCase{
            .name = "Enter", .code = SDL_SCANCODE_RETURN, .mod = KMOD_NONE, .expected = {"\r"}},
        PressCase{.name = "KeypadEnter",
                  .code = SDL_SCANCODE_KP_ENTER,
                  .mod = KMOD_NUM,
                  .expected = {"\r"}},
        PressCase{.name = "CtrlEnter",
                  .code = SDL_SCANCODE_RETURN,
                  .mod = KMOD_LCTRL,
                  .expected = {"\r"}},
        PressCase{
            .name = "Esc", .code = SDL_SCANCODE_ESCAPE, .mod = KMOD_NONE, .expected = {"\x1b"}},
        PressCase{.name = "Backspace",
                  .code = SDL_SCANCODE_BACKSPACE,
                  .mod = KMOD_NONE,
                  .expected = {"\b"}},
        PressCase{.name = "Tab", .code = SDL_SCANCODE_TAB, .mod = KMOD_NONE, .expected = {"\t"}},
        PressCase{.name = "Up", .code = SDL_SCANCODE_UP, .mod = KMOD_NONE, .expected = {ext(72)}},
        PressCase{
            .name = "Down", .code = SDL_SCANCODE_DOWN, .mod = KMOD_NONE, .expected = {ext(80)}},
        PressCase{
            .name = "Left", .code = SDL_SCANCODE_LEFT, .mod = KMOD_NONE, .expected = {ext(75)}},
        PressCase{
            .name = "Right", .code = SDL_SCANCODE_RIGHT, .mod = KMOD_NONE, .expected = {ext(77)}},
        // Held for the fast drop, a modifier leaves the arrows the arrows.
        PressCase{.name = "ShiftLeft",
                  .code = SDL_SCANCODE_LEFT,
                  .mod = KMOD_LSHIFT,
                  .expected = {ext(75)}},
        PressCase{.name = "CtrlRight",
                  .code = SDL_SCANCODE_RIGHT,
                  .mod = KMOD_RCTRL,
                  .expected = {ext(77)}},
        PressCase{
            .name = "AltUp", .code = SDL_SCANCODE_UP, .mod = KMOD_LALT, .expected = {ext(72)}},
        PressCase{
            .name = "Delete", .code = SDL_SCANCODE_DELETE, .mod = KMOD_NONE, .expected = {ext(83)}},
        PressCase{
            .name = "Insert", .code = SDL_SCANCODE_INSERT, .mod = KMOD_NONE, .expected = {ext(82)}},
        PressCase{
            .name = "Home", .code = SDL_SCANCODE_HOME, .mod = KMOD_NONE, .expected = {ext(71)}},
        PressCase{.name = "End", .code = SDL_SCANCODE_END, .mod = KMOD_NONE, .expected = {ext(79)}},
        PressCase{
            .name = "PageUp", .code = SDL_SCANCODE_PAGEUP, .mod = KMOD_NONE, .expected = {ext(73)}},
        PressCase{.name = "PageDown",
                  .code = SDL_SCANCODE_PAGEDOWN,
                  .mod = KMOD_NONE,
                  .expected = {ext(81)}},
        PressCase{.name = "F1", .code = SDL_SCANCODE_F1, .mod = KMOD_NONE, .expected = {ext(59)}},
        PressCase{.name = "F2", .code = SDL_SCANCODE_F2, .mod = KMOD_NONE, .expected = {ext(60)}},
        PressCase{.name = "F3", .code = SDL_SCANCODE_F3, .mod = KMOD_NONE, .expected = {ext(61)}},
        PressCase{.name = "F10", .code = SDL_SCANCODE_F10, .mod = KMOD_NONE, .expected = {ext(68)}},
        PressCase{
            .name = "F12", .code = SDL_SCANCODE_F12, .mod = KMOD_NONE, .expected = {ext(134)}},
        // Without Num Lock the keypad is the cursor block.
        PressCase{
            .name = "Keypad8", .code = SDL_SCANCODE_KP_8, .mod = KMOD_NONE, .expected = {ext(72)}},
        PressCase{
            .name = "Keypad4", .code = SDL_SCANCODE_KP_4, .mod = KMOD_NONE, .expected = {ext(75)}},
        PressCase{.name = "KeypadPeriod",
                  .code = SDL_SCANCODE_KP_PERIOD,
                  .mod = KMOD_NONE,
                  .expected = {ext(83)}},
        // Printable keys, and the keypad with Num Lock, type through text input instead.
        PressCase{
            .name = "KeypadDigit", .code = SDL_SCANCODE_KP_8, .mod = KMOD_NUM, .expected = {}},
        PressCase{.name = "Letter", .code = SDL_SCANCODE_A, .mod = KMOD_NONE, .expected = {}},
        PressCase{.name = "Space", .code = SDL_SCANCODE_SPACE, .mod = KMOD_NONE, .expected = {}},
        PressCase{.name = "Shift", .code = SDL_SCANCODE_LSHIFT, .mod = KMOD_LSHIFT, .expected = {}},
        PressCase{.name = "Alt", .code = SDL_SCANCODE_LALT, .mod = KMOD_LALT, .expected = {}}),
    [](const testing::TestParamInfo<PressCase>& testCase) { return testCase.param.name; });

// A plain TEST can share the KeyPress name because GoogleTest registers the table's tests under
// Table/KeyPress, a separate suite.
TEST(KeyPress, RepeatTypesAgainAndReleaseTypesNothing) {
  EXPECT_EQ(translateKeyEvent(keyDown(SDL_SCANCODE_DOWN, KMOD_NONE, 1)).keys, Keys{ext(80)});
  EXPECT_EQ(translateKeyEvent(keyDown(SDL_SCANCODE_BACKSPACE, KMOD_NONE, 1)).keys, Keys{"\b"});
  // A press and its release arrive as two events, so a key that typed on both would count double.
  EXPECT_TRUE(translateKeyEvent(keyUp(SDL_SCANCODE_DOWN)).keys.empty());
  EXPECT_TRUE(translateKeyEvent(keyUp(SDL_SCANCODE_RETURN)).keys.empty());
}

// Either Alt key turns Enter into the toggle, Num Lock does not stop it on the keypad, and Shift
// does not change F11. The empty key list matters as much as the toggle, since Enter without Alt
// types "\r".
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
    // SDL goes on sending key-down events while a key is held, so toggling on each would flip the
    // window back and forth. The third argument of keyDown marks the event as such a repeat.
    EXPECT_FALSE(repeat.toggleFullScreen);
    EXPECT_TRUE(repeat.keys.empty());
  }
}

// SDL delivers text as UTF-8, and one event can carry several characters: "ab" gives two keys. The
// bytes c3 a9 form one character and e2 82 ac another, so skipping must drop all of their bytes
// and still keep the x and y around them.
TEST(TextInput, TypesEachPrintableAsciiCharacter) {
  struct Case {
    // Take care when adding rows with hex escapes: a following character from 0 to 9 or a to f
    // would be read as part of the escape. The y after \xac is not a hex digit, so it stands
    // alone.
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
