#include "sdl/modifier_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "machine/key_buffer.h"
#include "sdl_events.h"

namespace {

TEST(ModifierKeys, EachKeyHasItsBit) {
  struct Case {
    std::vector<SDL_Scancode> held;
    int expected;
  } cases[] = {
      {{}, 0},
      {{SDL_SCANCODE_RSHIFT}, shiftbit::kRightShift},
      {{SDL_SCANCODE_LSHIFT}, shiftbit::kLeftShift},
      {{SDL_SCANCODE_LCTRL}, shiftbit::kCtrl},
      {{SDL_SCANCODE_RCTRL}, shiftbit::kCtrl},
      {{SDL_SCANCODE_LALT}, shiftbit::kAlt},
      {{SDL_SCANCODE_RALT}, shiftbit::kAlt},
      {{SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RALT}, 15},
      {{SDL_SCANCODE_A, SDL_SCANCODE_CAPSLOCK}, 0},
  };
  for (const Case& c : cases) {
    ModifierKeys keys;
    for (SDL_Scancode code : c.held) keys.onEvent(keyDown(code));
    EXPECT_EQ(keys.shiftState(), c.expected) << c.held.size() << " keys held";
  }
}

TEST(ModifierKeys, OneOfTwoCtrlKeysReleasedStillReadsCtrl) {
  ModifierKeys keys;
  keys.onEvent(keyDown(SDL_SCANCODE_LCTRL));
  keys.onEvent(keyDown(SDL_SCANCODE_RCTRL));
  keys.onEvent(keyUp(SDL_SCANCODE_LCTRL));
  EXPECT_EQ(keys.shiftState(), shiftbit::kCtrl);
  keys.onEvent(keyUp(SDL_SCANCODE_RCTRL));
  EXPECT_EQ(keys.shiftState(), 0);
}

TEST(ModifierKeys, ReportsOnlyRealChanges) {
  ModifierKeys keys;
  EXPECT_TRUE(keys.onEvent(keyDown(SDL_SCANCODE_LSHIFT)));
  EXPECT_FALSE(keys.onEvent(keyDown(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 1)));  // auto-repeat
  EXPECT_FALSE(keys.onEvent(keyDown(SDL_SCANCODE_LEFT)));
  EXPECT_FALSE(keys.onEvent(textInput("a")));
  EXPECT_TRUE(keys.onEvent(keyUp(SDL_SCANCODE_LSHIFT)));
  EXPECT_FALSE(keys.onEvent(keyUp(SDL_SCANCODE_LSHIFT)));
}

TEST(ModifierKeys, ClearedKeyReadsReleasedUntilPressedAgain) {
  ModifierKeys keys;
  keys.onEvent(keyDown(SDL_SCANCODE_LSHIFT));
  keys.onEvent(keyDown(SDL_SCANCODE_LALT));
  keys.clear();
  EXPECT_EQ(keys.shiftState(), 0);

  // Still held, and the system's repeat does not bring it back.
  keys.onEvent(keyDown(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, 1));
  EXPECT_EQ(keys.shiftState(), 0);

  // A key first pressed after the clear counts at once.
  keys.onEvent(keyDown(SDL_SCANCODE_RCTRL));
  EXPECT_EQ(keys.shiftState(), shiftbit::kCtrl);

  // Released and pressed again, a cleared key counts again; the other stays masked.
  keys.onEvent(keyUp(SDL_SCANCODE_LSHIFT));
  EXPECT_EQ(keys.shiftState(), shiftbit::kCtrl);
  keys.onEvent(keyDown(SDL_SCANCODE_LSHIFT));
  EXPECT_EQ(keys.shiftState(), shiftbit::kCtrl | shiftbit::kLeftShift);
}

TEST(ModifierKeys, ClearMasksOnlyThePhysicalKeyHeld) {
  // Left Ctrl cleared; right Ctrl pressed later carries the Ctrl bit on its own.
  ModifierKeys keys;
  keys.onEvent(keyDown(SDL_SCANCODE_LCTRL));
  keys.clear();
  keys.onEvent(keyDown(SDL_SCANCODE_RCTRL));
  EXPECT_EQ(keys.shiftState(), shiftbit::kCtrl);
  keys.onEvent(keyUp(SDL_SCANCODE_RCTRL));
  EXPECT_EQ(keys.shiftState(), 0);  // left Ctrl is still masked
}

TEST(ModifierKeys, LosingTheKeyboardReleasesEverything) {
  ModifierKeys keys;
  EXPECT_FALSE(keys.releaseAll());
  keys.onEvent(keyDown(SDL_SCANCODE_LSHIFT));
  keys.onEvent(keyDown(SDL_SCANCODE_LCTRL));
  keys.clear();
  EXPECT_TRUE(keys.releaseAll());
  EXPECT_EQ(keys.shiftState(), 0);
  // Back in the window, a fresh press counts.
  keys.onEvent(keyDown(SDL_SCANCODE_LSHIFT));
  EXPECT_EQ(keys.shiftState(), shiftbit::kLeftShift);
}

}  // namespace
