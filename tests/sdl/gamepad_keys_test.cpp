#include "sdl/gamepad_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/key_buffer.h"

namespace {

using Keys = std::vector<std::string>;
const std::string kUp = KeyBuffer::extended(scan::kUp), kDown = KeyBuffer::extended(scan::kDown),
                  kLeft = KeyBuffer::extended(scan::kLeft),
                  kRight = KeyBuffer::extended(scan::kRight), kEnter = "\r", kEsc = "\x1b";
constexpr std::int64_t kDelay = GamepadKeys::kRepeatDelayMicros;
constexpr std::int64_t kPeriod = GamepadKeys::kRepeatPeriodMicros;

TEST(GamepadKeys, EachButtonTypesItsKeyOncePerPush) {
  struct Case {
    GamepadKeys::Button button;
    Keys expected;
  } cases[] = {
      {GamepadKeys::kDpadUp, {kUp}},
      {GamepadKeys::kSouth, {kUp}},
      {GamepadKeys::kDpadDown, {kDown}},
      {GamepadKeys::kDpadLeft, {kLeft}},
      {GamepadKeys::kDpadRight, {kRight}},
      {GamepadKeys::kStart, {kEnter}},
      {GamepadKeys::kBack, {kEsc}},
      {GamepadKeys::kWest, {}},
      {GamepadKeys::kEast, {}},
  };
  for (const Case& c : cases) {
    GamepadKeys pads;
    EXPECT_EQ(pads.onButton(0, c.button, true, 0), c.expected) << c.button;
    EXPECT_EQ(pads.onButton(0, c.button, true, 10), Keys{}) << c.button;  // no new push
    EXPECT_EQ(pads.onButton(0, c.button, false, 20), Keys{}) << c.button;
    EXPECT_EQ(pads.onButton(0, c.button, true, 30), c.expected) << c.button;
  }
}

TEST(GamepadKeys, TwoWaysToTheSameKeyTypeItOnce) {
  GamepadKeys pads;
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kDpadUp, true, 0), Keys{kUp});
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kSouth, true, 0), Keys{});
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kDpadUp, false, 0), Keys{});
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kSouth, false, 0), Keys{});
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kSouth, true, 0), Keys{kUp});
  // Two controllers act as one.
  EXPECT_EQ(pads.onButton(7, GamepadKeys::kSouth, true, 0), Keys{});
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kSouth, false, 0), Keys{});
  EXPECT_EQ(pads.onRemoved(7, 0), Keys{});
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kSouth, true, 0), Keys{kUp});
}

TEST(GamepadKeys, TheStickIsFourArrowsWithADeadZone) {
  struct Case {
    int x, y;
    Keys expected;
  } cases[] = {
      {0, 0, {}},
      {-32768, 0, {kLeft}},
      {32767, 0, {kRight}},
      {0, -32768, {kUp}},
      {0, 32767, {kDown}},
      {-GamepadKeys::kStickPush, 0, {kLeft}},
      {-GamepadKeys::kStickPush + 1, 0, {}},  // inside the dead zone
      {14000, -14000, {}},                    // a diagonal, each axis short of the push
      {30000, -20000, {kRight}},              // the furthest way wins, so no turn
      {-10000, 30000, {kDown}},
  };
  for (const Case& c : cases) {
    // SDL reports a stick's axes in their order, x first.
    GamepadKeys pads;
    Keys typed = pads.onStick(0, false, c.x, 0);
    for (const std::string& key : pads.onStick(0, true, c.y, 0)) typed.push_back(key);
    EXPECT_EQ(typed, c.expected) << c.x << "," << c.y;
  }
}

TEST(GamepadKeys, AStickHeldNearTheEdgeDoesNotChatter) {
  GamepadKeys pads;
  EXPECT_EQ(pads.onStick(0, false, -20000, 0), Keys{kLeft});
  // Wobbling back inside the push line but beyond the let-go line keeps it held.
  for (int x : {-15000, -19000, -13000, -17000}) {
    EXPECT_EQ(pads.onStick(0, false, x, 0), Keys{}) << x;
  }
  EXPECT_EQ(pads.onStick(0, false, -GamepadKeys::kStickLetGo + 1, 0), Keys{});  // let go
  EXPECT_EQ(pads.onStick(0, false, -20000, 0), Keys{kLeft});
  // Swung round to the other side: the new way at once.
  EXPECT_EQ(pads.onStick(0, false, 20000, 0), Keys{kRight});
  // Held left-ish while pushed further up: the turn comes, the left is let go.
  EXPECT_EQ(pads.onStick(0, false, -14000, 0), Keys{});
  EXPECT_EQ(pads.onStick(0, false, -14000, 0), Keys{});
  EXPECT_EQ(pads.onStick(0, true, -25000, 0), Keys{kUp});
}

TEST(GamepadKeys, AHeldArrowRepeatsAsTheTypematicDoes) {
  GamepadKeys pads;
  EXPECT_FALSE(pads.nextRepeatMicros().has_value());
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kDpadLeft, true, 1000), Keys{kLeft});
  EXPECT_EQ(pads.nextRepeatMicros(), 1000 + kDelay);
  EXPECT_EQ(pads.repeat(1000 + kDelay - 1), Keys{});
  EXPECT_EQ(pads.repeat(1000 + kDelay), Keys{kLeft});
  EXPECT_EQ(pads.repeat(1000 + kDelay + 2 * kPeriod), (Keys{kLeft, kLeft}));
  EXPECT_EQ(pads.nextRepeatMicros(), 1000 + kDelay + 3 * kPeriod);
  // A second arrow takes over the repeat, with its own delay; when it is let go, none repeats.
  const std::int64_t t = 1000 + kDelay + 3 * kPeriod;
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kSouth, true, t), Keys{kUp});
  EXPECT_EQ(pads.repeat(t + kDelay - 1), Keys{});
  EXPECT_EQ(pads.repeat(t + kDelay), Keys{kUp});
  EXPECT_EQ(pads.onButton(0, GamepadKeys::kSouth, false, t + kDelay), Keys{});
  EXPECT_FALSE(pads.nextRepeatMicros().has_value());
  EXPECT_EQ(pads.repeat(t + 10 * kDelay), Keys{});
}

TEST(GamepadKeys, StartAndBackNeverRepeat) {
  for (GamepadKeys::Button button : {GamepadKeys::kStart, GamepadKeys::kBack}) {
    GamepadKeys pads;
    pads.onButton(0, button, true, 0);
    EXPECT_FALSE(pads.nextRepeatMicros().has_value());
    EXPECT_EQ(pads.repeat(10 * kDelay), Keys{});
  }
  // Nor do they stop an arrow's repeat.
  GamepadKeys pads;
  pads.onButton(0, GamepadKeys::kDpadRight, true, 0);
  pads.onButton(0, GamepadKeys::kStart, true, 10);
  EXPECT_EQ(pads.repeat(kDelay), Keys{kRight});
}

TEST(GamepadKeys, ALongStallTypesNoMoreThanTheBufferHolds) {
  GamepadKeys pads;
  pads.onButton(0, GamepadKeys::kDpadDown, true, 0);
  EXPECT_EQ(pads.repeat(3600LL * 1000000).size(), KeyBuffer::kCapacity);
  // And then goes on at its pace from now, not from where it stalled.
  EXPECT_EQ(pads.repeat(3600LL * 1000000 + kPeriod / 2), Keys{});
}

TEST(GamepadKeys, TheFastDropButtonsAreHeldNotTyped) {
  GamepadKeys pads;
  pads.onButton(3, GamepadKeys::kWest, true, 0);
  EXPECT_TRUE(pads.dropHeld(GamepadKeys::kWestSide));
  EXPECT_FALSE(pads.dropHeld(GamepadKeys::kEastSide));
  pads.onButton(4, GamepadKeys::kEast, true, 0);
  EXPECT_TRUE(pads.dropHeld(GamepadKeys::kEastSide));
  pads.onRemoved(3, 0);  // unplugged while held: let go
  EXPECT_FALSE(pads.dropHeld(GamepadKeys::kWestSide));
  pads.releaseAll();
  EXPECT_FALSE(pads.dropHeld(GamepadKeys::kEastSide));
}

TEST(GamepadKeys, UnpluggingStopsTheRepeatAndLettingGoElsewhereTypesNothing) {
  GamepadKeys pads;
  pads.onButton(1, GamepadKeys::kDpadLeft, true, 0);
  EXPECT_EQ(pads.onRemoved(1, 10), Keys{});
  EXPECT_FALSE(pads.nextRepeatMicros().has_value());
  EXPECT_EQ(pads.onButton(1, GamepadKeys::kDpadLeft, false, 20), Keys{});
  pads.onButton(1, GamepadKeys::kDpadLeft, true, 0);
  pads.releaseAll();
  EXPECT_FALSE(pads.nextRepeatMicros().has_value());
}

}  // namespace
