/*
 * Feeds SDL window event codes to WindowPresence and made-up times to PausableClock, so neither
 * needs a window or real waiting. The presence keeps focus apart from being minimised, and
 * regaining one does not make up for the other. The clock is handed the current time in its calls
 * and returns it less the time spent paused.
 */
#include "sdl/window_presence.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "sdl/pausable_clock.h"

namespace {

TEST(WindowPresence, AwayWhileMinimisedHiddenOrWithoutTheKeyboard) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> events;
    bool away;
  };
  const Case cases[] = {
      {.name = "a new window", .events = {}, .away = false},
      {.name = "focus lost", .events = {SDL_WINDOWEVENT_FOCUS_LOST}, .away = true},
      {.name = "focus back",
       .events = {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
       .away = false},
      {.name = "minimised", .events = {SDL_WINDOWEVENT_MINIMIZED}, .away = true},
      {.name = "restored",
       .events = {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
       .away = false},
      {.name = "hidden", .events = {SDL_WINDOWEVENT_HIDDEN}, .away = true},
      {.name = "shown", .events = {SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT_SHOWN}, .away = false},
      {.name = "maximised from minimised",
       .events = {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_MAXIMIZED},
       .away = false},
      // Restored without the keyboard: still away until it is given back.
      {.name = "restored unfocused",
       .events = {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED},
       .away = true},
      {.name = "focused while minimised",
       .events = {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_FOCUS_GAINED},
       .away = true},
      {.name = "resized",
       .events = {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_WINDOWEVENT_EXPOSED},
       .away = false},
  };
  for (const Case& c : cases) {
    WindowPresence presence;
    for (const std::uint8_t event : c.events) {
      // Taken first because onWindowEvent changes the state. Its result must tell a change of
      // away(), not merely a handled event: for focus lost, minimised, restored it is true once,
      // then false twice.
      const bool before = presence.away();
      const bool changed = presence.onWindowEvent(event);
      EXPECT_EQ(changed, presence.away() != before) << c.name;
    }
    EXPECT_EQ(presence.away(), c.away) << c.name;
    // Must forget every cause at once, also for the cases that end away.
    presence.reset();
    EXPECT_FALSE(presence.away()) << c.name;
  }
}

TEST(PausableClock, StandsStillWhilePausedAndGoesOnFromTheSameReading) {
  PausableClock clock;
  EXPECT_EQ(clock.read(1000), 1000);
  clock.pause(1000);
  clock.pause(1500);  // already paused: the first moment counts
  EXPECT_TRUE(clock.paused());
  EXPECT_EQ(clock.read(4000), 1000);
  clock.resume(4000);
  clock.resume(4500);  // already running
  EXPECT_FALSE(clock.paused());
  // The pause from 1000 to 4000 leaves out 3000, so 4000 reads 1000 and 6000 reads 3000. Had the
  // repeated resume at 4500 counted, 6000 would read 2500.
  EXPECT_EQ(clock.read(4000), 1000);
  EXPECT_EQ(clock.read(6000), 3000);
  clock.pause(7000);
  clock.resume(8000);
  // 3000 from the first pause and 1000 from the second: 9000 - 4000 = 5000.
  EXPECT_EQ(clock.read(9000), 5000);  // both pauses left out
}

}  // namespace
