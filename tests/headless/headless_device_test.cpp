/*
 * Tests the simulated device's shift keys, key queue and clock together. The clock is the device's
 * own: polls and sleeps move it, and a wakeup can queue a key in the middle of a sleep.
 */
#include "headless/headless_device.h"

#include <gtest/gtest.h>

#include "machine/key_buffer.h"

namespace {

TEST(HeadlessDevice, ClearedModifiersStayReleasedUntilPressedAgain) {
  HeadlessDevice d;
  d.hold(shiftbit::kLeftShift | shiftbit::kCtrl);
  EXPECT_EQ(d.shiftState(), shiftbit::kLeftShift | shiftbit::kCtrl);
  d.clearShiftState();
  EXPECT_EQ(d.shiftState(), 0);
  d.hold(shiftbit::kAlt);  // pressed after the clear: seen
  EXPECT_EQ(d.shiftState(), shiftbit::kAlt);
  d.release(shiftbit::kLeftShift);
  d.hold(shiftbit::kLeftShift);  // released and pressed again: seen again
  EXPECT_EQ(d.shiftState(), shiftbit::kAlt | shiftbit::kLeftShift);
}

TEST(HeadlessDevice, PollsStepTheClockAndSleepsJumpToTheirDeadline) {
  HeadlessDevice d;
  const auto t0 = d.fineMicros();
  d.takeKey();
  EXPECT_EQ(d.fineMicros() - t0, 2 * HeadlessDevice::kPollStepMicros);
  d.sleepUntil(t0 + 500000);
  EXPECT_EQ(d.now(), t0 + 500000);
}

TEST(HeadlessDevice, ScriptInputEndsASleepEarly) {
  HeadlessDevice d;
  // The callback set for 1000 queues a key, which ends the sleep there rather than at 5000000.
  d.setWakeup(1000, [&d] { d.pushKey("x"); });
  d.sleepUntil(5000000);
  EXPECT_EQ(d.now(), 1000);
  EXPECT_EQ(d.takeKey(), "x");
}

}  // namespace
