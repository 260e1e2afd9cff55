#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/scoped_environment.h"
#include "machine/key_buffer.h"
#include "sdl/sdl_device.h"
#include "settings_folder.h"
#include "support/temp_dir.h"

namespace {

const std::string kUp = KeyBuffer::extended(scan::kUp), kDown = KeyBuffer::extended(scan::kDown),
                  kLeft = KeyBuffer::extended(scan::kLeft),
                  kRight = KeyBuffer::extended(scan::kRight);

// The device's window on the display-less driver, with a virtual controller plugged into SDL as
// a real one would be: its buttons and axes arrive through SDL's controller mapping.
class GameControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    environment.set("SDL_VIDEODRIVER", "dummy");
    environment.set("SDL_AUDIODRIVER", "dummy");
    environment.set(kSettingsFolderVariable, configFolder.path().string().c_str());
    // The display-less driver's window never has the keyboard; a real one does while it is used.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    ASSERT_TRUE(device.openGraphics()) << SDL_GetError();
    plugIn();
  }
  void TearDown() override {
    unplug();
    device.closeGraphics();
  }

  void plugIn() {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                      SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    ASSERT_TRUE(SDL_IsGameController(index)) << "SDL has no mapping for the virtual controller";
    pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    EXPECT_EQ(takeAll(), std::vector<std::string>{});  // the device opens it
  }
  void unplug() {
    if (!pad) return;
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    pad = nullptr;
  }

  // SDL's own mapping for the virtual controller gives each button the joystick button of its
  // number, and each axis the joystick axis of its number.
  void press(SDL_GameControllerButton button, bool down = true) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0), 0) << SDL_GetError();
  }
  void release(SDL_GameControllerButton button) { press(button, false); }
  void tilt(SDL_GameControllerAxis axis, int value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, axis, static_cast<Sint16>(value)), 0)
        << SDL_GetError();
  }

  std::vector<std::string> takeAll() {
    std::vector<std::string> keys;
    for (std::string key = device.takeKey(); !key.empty(); key = device.takeKey()) {
      keys.push_back(key);
    }
    return keys;
  }

  TempDir configFolder;
  ScopedEnvironment environment;  // outlives the device
  SdlDevice device;
  int index = -1;
  SDL_Joystick* pad = nullptr;
};

TEST_F(GameControllerTest, EachButtonGivesItsKey) {
  struct Case {
    SDL_GameControllerButton button;
    std::vector<std::string> keys;
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {kLeft}},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {kRight}},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, {kUp}},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {kDown}},
      {SDL_CONTROLLER_BUTTON_A, {kUp}},  // the south button turns
      {SDL_CONTROLLER_BUTTON_START, {"\r"}},
      {SDL_CONTROLLER_BUTTON_BACK, {"\x1b"}},
      {SDL_CONTROLLER_BUTTON_X, {}},  // the fast drop types nothing
      {SDL_CONTROLLER_BUTTON_B, {}},
      {SDL_CONTROLLER_BUTTON_Y, {}},
      {SDL_CONTROLLER_BUTTON_GUIDE, {}},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {}},
  };
  for (const Case& c : cases) {
    press(c.button);
    EXPECT_EQ(takeAll(), c.keys) << SDL_GameControllerGetStringForButton(c.button);
    release(c.button);
    EXPECT_EQ(takeAll(), std::vector<std::string>{})
        << SDL_GameControllerGetStringForButton(c.button);
  }
}

// A joystick SDL has no mapping for, plugged in beside the controller, works with the default
// one; the controller's own joystick events are not read twice.
TEST_F(GameControllerTest, AJoystickWithoutAMappingWorksWithTheDefaultOne) {
  const int plainIndex = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 5, 1);
  ASSERT_GE(plainIndex, 0) << SDL_GetError();
  ASSERT_FALSE(SDL_IsGameController(plainIndex)) << "SDL has a mapping for it";
  SDL_Joystick* plain = SDL_JoystickOpen(plainIndex);
  ASSERT_NE(plain, nullptr) << SDL_GetError();
  EXPECT_EQ(takeAll(), std::vector<std::string>{});
  const auto expectKeys = [&](const std::vector<std::string>& keys, const char* what) {
    EXPECT_EQ(takeAll(), keys) << what;
  };
  SDL_JoystickSetVirtualHat(plain, 0, SDL_HAT_LEFT);
  expectKeys({kLeft}, "hat left");
  SDL_JoystickSetVirtualHat(plain, 0, SDL_HAT_CENTERED);
  SDL_JoystickSetVirtualAxis(plain, 1, 32767);
  expectKeys({kDown}, "axis 1 down");
  SDL_JoystickSetVirtualAxis(plain, 1, 0);
  SDL_JoystickSetVirtualButton(plain, 2, 1);
  expectKeys({"\r"}, "button 2");
  SDL_JoystickSetVirtualButton(plain, 2, 0);
  SDL_JoystickSetVirtualButton(plain, 1, 1);
  takeAll();
  EXPECT_NE(device.shiftState(), 0) << "button 1 is the fast drop";
  SDL_JoystickSetVirtualButton(plain, 1, 0);
  takeAll();
  EXPECT_EQ(device.shiftState(), 0);
  // The controller's south button comes once, through its mapping alone.
  press(SDL_CONTROLLER_BUTTON_A);
  expectKeys({kUp}, "the controller's south button");
  release(SDL_CONTROLLER_BUTTON_A);
  SDL_JoystickClose(plain);
  SDL_JoystickDetachVirtual(plainIndex);
  expectKeys({}, "unplugged");
}

TEST_F(GameControllerTest, TheLeftStickIsTheArrowsPastItsDeadZone) {
  struct Case {
    SDL_GameControllerAxis axis;
    int value;
    std::vector<std::string> keys;
  } cases[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, {kLeft}}, {SDL_CONTROLLER_AXIS_LEFTX, 32767, {kRight}},
      {SDL_CONTROLLER_AXIS_LEFTY, -32768, {kUp}},   {SDL_CONTROLLER_AXIS_LEFTY, 32767, {kDown}},
      {SDL_CONTROLLER_AXIS_LEFTX, -8000, {}},       {SDL_CONTROLLER_AXIS_RIGHTX, -32768, {}},
  };
  for (const Case& c : cases) {
    tilt(c.axis, c.value);
    EXPECT_EQ(takeAll(), c.keys) << SDL_GameControllerGetStringForAxis(c.axis) << " " << c.value;
    tilt(c.axis, 0);
    EXPECT_EQ(takeAll(), std::vector<std::string>{});
  }
}

TEST_F(GameControllerTest, TheKeysEnterTheSameFifteenKeyBuffer) {
  for (int i = 0; i < 10; ++i) {
    press(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    device.shiftState();  // pumps, as the play loop does between its reads of the keys
    release(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    device.shiftState();
  }
  std::vector<SDL_Event> typed(10);
  for (SDL_Event& event : typed) {
    SDL_zero(event);
    event.type = SDL_TEXTINPUT;
    event.text.text[0] = 'a';
    SDL_PushEvent(&event);
  }
  const std::vector<std::string> keys = takeAll();
  ASSERT_EQ(keys.size(), KeyBuffer::kCapacity);
  EXPECT_EQ(keys[9], kLeft);
  EXPECT_EQ(keys[10], "a");
}

TEST_F(GameControllerTest, TheFastDropIsShiftWithTheReleaseAndPressRule) {
  EXPECT_EQ(device.shiftState(), 0);
  press(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(device.shiftState(), shiftbit::kLeftShift);
  // Cleared at a new shape: held on, it reads as released...
  device.clearShiftState();
  EXPECT_EQ(device.shiftState(), 0);
  // ...while the other fast-drop button, pressed afresh, counts at once...
  press(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(device.shiftState(), shiftbit::kRightShift);
  release(SDL_CONTROLLER_BUTTON_B);
  EXPECT_EQ(device.shiftState(), 0);
  // ...and the first counts again once released and pressed again.
  release(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(device.shiftState(), 0);
  press(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(device.shiftState(), shiftbit::kLeftShift);
  release(SDL_CONTROLLER_BUTTON_X);
  EXPECT_EQ(device.shiftState(), 0);
}

TEST_F(GameControllerTest, UnpluggedWhileHeldLetsGo) {
  press(SDL_CONTROLLER_BUTTON_B);
  press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(device.shiftState(), shiftbit::kRightShift);
  unplug();
  EXPECT_EQ(device.shiftState(), 0);
  takeAll();
  // Nothing repeats after it is gone; a sleep runs to its end.
  const std::int64_t start = device.fineMicros();
  device.sleepUntil(start + GamepadKeys::kRepeatDelayMicros + 100000);
  EXPECT_EQ(takeAll(), std::vector<std::string>{});
  // Plugged in again, it works at once.
  plugIn();
  press(SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(takeAll(), std::vector<std::string>{"\r"});
}

TEST_F(GameControllerTest, AControllerPluggedInBeforeTheWindowOpensWorks) {
  // Unplug the fixture's controller after the window closes, then plug one in before it opens.
  device.closeGraphics();
  unplug();
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                    SDL_CONTROLLER_BUTTON_MAX, 0);
  pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr) << SDL_GetError();
  ASSERT_TRUE(device.openGraphics());
  takeAll();
  press(SDL_CONTROLLER_BUTTON_BACK);
  EXPECT_EQ(takeAll(), std::vector<std::string>{"\x1b"});
}

TEST_F(GameControllerTest, AHeldArrowRepeatsAndWakesASleep) {
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(takeAll(), std::vector<std::string>{kDown});
  // The sleep ends at the first repeat, long before its own end.
  const std::int64_t start = device.fineMicros();
  device.sleepUntil(start + 30 * 1000000);
  const std::int64_t slept = device.fineMicros() - start;
  EXPECT_GE(slept, GamepadKeys::kRepeatDelayMicros - 100000);  // the pressed key's delay
  EXPECT_LT(slept, 20 * 1000000);
  EXPECT_EQ(takeAll(), std::vector<std::string>{kDown});
  release(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(takeAll(), std::vector<std::string>{});
}

TEST_F(GameControllerTest, APushEndsASleepEarly) {
  const std::int64_t start = device.fineMicros();
  SDL_Joystick* joystick = pad;
  std::thread player([joystick] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, 1);
  });
  device.sleepUntil(start + 5000000);
  player.join();
  EXPECT_LT(device.fineMicros() - start, 2000000);
  EXPECT_EQ(takeAll(), std::vector<std::string>{"\r"});
}

}  // namespace
